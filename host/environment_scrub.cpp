/*
 * Blanks the value of one environment variable wherever the process holds it: first in the block
 * handed over at start-up, found through /proc/self/stat, then in the entries environ points to
 * now. If the block cannot be found, the second pass still runs.
 */
#include "host/environment_scrub.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>
#include <unistd.h>

extern char** environ;

namespace {

// The test for "=" keeps a name such as PASS from matching PASSWORD=. A null end means the entry
// is an ordinary terminated string. explicit_bzero() is used because the compiler may not drop it
// as a dead store.
void wipeIfNamed(char* entry, const char* name, size_t nameLength, const char* end) noexcept
{
    if (std::strncmp(entry, name, nameLength) != 0 || entry[nameLength] != '=')
        return;
    char* value = entry + nameLength + 1;
    const size_t room = end ? size_t(end - value) : std::strlen(value);
    ::explicit_bzero(value, ::strnlen(value, room));
}

// The block's bounds as the kernel keeps them: fields 50 and 51 of
// /proc/self/stat, counted after the command name in parentheses.
bool originalBlock(char** start, char** end) noexcept
{
    std::FILE* stat = std::fopen("/proc/self/stat", "re");
    if (!stat)
        return false;
    char text[4096];
    const size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // The command name may itself contain blanks and parentheses, so counting starts after the
    // last ")".
    char* field = std::strrchr(text, ')');
    if (!field)
        return false;
    unsigned long long bounds[2] = {0, 0};
    // ")" ends field 2; fields 50 and 51 follow 47 and 48 blanks later.
    for (int number = 2; number < 51 && field; ++number) {
        // Each turn finds the blank before field number + 1: at 49 it stands before field 50,
        // stored in bounds[0].
        field = std::strchr(field + 1, ' ');
        if (field && number + 1 >= 50)
            bounds[number + 1 - 50] = std::strtoull(field + 1, nullptr, 10);
    }
    if (!field || bounds[0] == 0 || bounds[1] <= bounds[0])
        return false;
    *start = reinterpret_cast<char*>(bounds[0]);
    *end = reinterpret_cast<char*>(bounds[1]);
    return true;
}

} // namespace

void overwriteEnvironmentValue(const char* name) noexcept
{
    const size_t nameLength = std::strlen(name);
    char* start = nullptr;
    char* end = nullptr;
    if (originalBlock(&start, &end)) {
        for (char* entry = start; entry < end;) {
            const void* stop = std::memchr(entry, '\0', size_t(end - entry));
            // Needs room for the name, "=" and one more byte, so the comparison never reads past
            // the block.
            if (size_t(end - entry) > nameLength + 1)
                wipeIfNamed(entry, name, nameLength, end);
            if (!stop)
                break;
            entry = static_cast<char*>(const_cast<void*>(stop)) + 1;
        }
    }
    // Entries set since start-up live elsewhere; theirs go as well.
    for (char** entry = environ; entry && *entry; ++entry)
        wipeIfNamed(*entry, name, nameLength, nullptr);
}
