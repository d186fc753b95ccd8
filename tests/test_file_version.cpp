/*
 * Builds version blocks, wraps them in small ELF files made in memory, and checks what
 * ReadFileVersion makes of them. Most tests go the same way: ptBrBlock or versionBlock yields the
 * block, elfFile puts it in a section, writeFile stores it under dir_, and the text read back is
 * compared, an empty string standing for no version. Damage is applied either to the ELF wrapper,
 * through ElfDamage, or to the block's own length fields, through setLength. One test skips the
 * file and parses spans that end at an unreadable page; another reads the binaries that the build
 * produced.
 */
#include "platform/file_version.h"
#include "platform/version_info.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

using VersionInfo::Translation;

namespace {

// Language first, then code page: 0x04E4 is 1252 and 0x04B0 is 1200, UTF-16. Written as eight hex
// digits the pair becomes the key of its string table, so this one is found under 041604E4.
constexpr Translation PtBr{0x0416, 0x04E4};
constexpr Translation EnUs{0x0409, 0x04B0};
constexpr Translation EnCa{0x1009, 0x04B0};

// Entries are kept as a list, not a map, so they reach the block in the order given.
struct Table {
    Translation translation;
    QList<QPair<QString, QString>> entries;
};

// The translation list is passed apart from the tables so that a test can make them disagree: a
// translation with no table, a table no translation names, or no translations at all.
QByteArray versionBlock(const QList<Table>& tables, const QList<Translation>& translations)
{
    VersionInfo::Contents contents;
    for (const Table& t : tables) {
        VersionInfo::StringTable table;
        table.translation = t.translation;
        for (const auto& [key, value] : t.entries)
            table.entries.push_back({key.toStdU16String(), value.toStdU16String()});
        contents.tables.push_back(std::move(table));
    }
    contents.translations.assign(translations.begin(), translations.end());
    // build returns a temporary vector; the QByteArray constructor below copies its bytes, so the
    // result doesn't depend on it.
    const std::vector<std::uint8_t> block = VersionInfo::build(contents);
    return QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
}

// The usual good block. ProductName stands before FileVersion, so a reader that took the first
// entry instead of looking up the key would return the wrong text.
QByteArray ptBrBlock(const QString& fileVersion = QStringLiteral("2.3.0.1"))
{
    return versionBlock({{PtBr, {{"ProductName", "Frota"}, {"FileVersion", fileVersion}}}}, {PtBr});
}

// Damage done to an otherwise valid ELF file.
enum class ElfDamage { None,
                       // Adds 4096 to the section's size while its bytes stay as they are.
                       SectionPastEnd,
                       // Puts the section header table exactly at the end of the file, so not even
                       // the first header fits.
                       HeadersPastEnd,
                       // Names section 7 as the name table when there are only three headers.
                       NamesIndexOutOfRange,
                       NameOffsetPastTable,
                       CutInHeaders,
                       // Marks the section SHT_NOBITS, a type that occupies no space in the file,
                       // although the bytes are there.
                       NoBits };

// The defaults describe an undamaged little-endian 64-bit file with the expected section name; a
// test sets only what it wants to differ, and contents must be filled in.
struct ElfFixture {
    bool is64 = true;
    bool bigEndian = false;
    QByteArray sectionName = FileVersionSectionName;
    QByteArray contents;
    ElfDamage damage = ElfDamage::None;
};

// Swaps the bytes when a big-endian file is wanted and otherwise leaves the value alone, which
// relies on the tests running on a little-endian host. The width comes from T, so callers name the
// header field's own type: a 2-byte 0x0003 becomes 0x0300.
template <class T>
T ordered(T value, bool bigEndian)
{
    if (!bigEndian)
        return value;
    if constexpr (sizeof(T) == 2)
        return T(__builtin_bswap16(value));
    else if constexpr (sizeof(T) == 4)
        return T(__builtin_bswap32(value));
    else
        return T(__builtin_bswap64(value));
}

// Copies the object's memory as it stands, so multi-byte fields must have gone through ordered
// before.
template <class T>
void append(QByteArray& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Pads with zeros up to the next multiple: 75 bytes aligned to 8 become 80, and 80 stay 80.
void alignTo(QByteArray& out, int alignment)
{
    while (out.size() % alignment)
        out.append('\0');
}

// A minimal relocatable-looking ELF: header, .shstrtab, one named section and
// the section header table (null, .shstrtab, the named one).
template <class Ehdr, class Shdr>
QByteArray elfFile(const ElfFixture& f)
{
    const bool be = f.bigEndian;
    // The explicit length 11 is needed because the text starts with a zero byte. It holds that
    // zero, nine characters of .shstrtab and a closing zero, so .shstrtab starts at offset 1 and
    // the section's name at 11, the two sh_name values used below.
    const QByteArray names = QByteArray("\0.shstrtab\0", 11) + f.sectionName + '\0';
    // Room for the file header is reserved first and filled last, since e_shoff is known only
    // after the rest is laid out.
    QByteArray out(sizeof(Ehdr), '\0');
    const auto namesOffset = out.size();
    out += names;
    alignTo(out, 8);
    const auto contentsOffset = out.size();
    // The contents go in untouched. In a big-endian file only the ELF fields are swapped, never
    // the version block.
    out += f.contents;
    alignTo(out, 8);
    const auto headersOffset = out.size();

    Shdr null{};
    Shdr namesHeader{};
    namesHeader.sh_name = ordered<decltype(namesHeader.sh_name)>(1, be);
    namesHeader.sh_type = ordered<decltype(namesHeader.sh_type)>(SHT_STRTAB, be);
    namesHeader.sh_offset = ordered<decltype(namesHeader.sh_offset)>(namesOffset, be);
    namesHeader.sh_size = ordered<decltype(namesHeader.sh_size)>(names.size(), be);
    namesHeader.sh_addralign = ordered<decltype(namesHeader.sh_addralign)>(1, be);
    Shdr section{};
    // The large offset fits in 32 bits but lies far beyond a name table of a few dozen bytes.
    const std::uint32_t nameOffset = f.damage == ElfDamage::NameOffsetPastTable ? 0x7FFFFFF0u : 11u;
    section.sh_name = ordered<decltype(section.sh_name)>(nameOffset, be);
    section.sh_type = ordered<decltype(section.sh_type)>(f.damage == ElfDamage::NoBits ? SHT_NOBITS : SHT_PROGBITS, be);
    section.sh_flags = ordered<decltype(section.sh_flags)>(SHF_ALLOC, be);
    section.sh_offset = ordered<decltype(section.sh_offset)>(contentsOffset, be);
    const quint64 size = f.damage == ElfDamage::SectionPastEnd ? quint64(f.contents.size()) + 4096 : quint64(f.contents.size());
    section.sh_size = ordered<decltype(section.sh_size)>(size, be);
    section.sh_addralign = ordered<decltype(section.sh_addralign)>(4, be);
    append(out, null);
    append(out, namesHeader);
    append(out, section);

    Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = sizeof(Ehdr) == sizeof(Elf64_Ehdr) ? ELFCLASS64 : ELFCLASS32;
    eh.e_ident[EI_DATA] = be ? ELFDATA2MSB : ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ordered<decltype(eh.e_type)>(ET_DYN, be);
    // The machine follows the class alone, so the big-endian rows still carry an x86 machine
    // number; byte order is told by EI_DATA only.
    eh.e_machine = ordered<decltype(eh.e_machine)>(sizeof(Ehdr) == sizeof(Elf64_Ehdr) ? EM_X86_64 : EM_386, be);
    eh.e_version = ordered<decltype(eh.e_version)>(EV_CURRENT, be);
    eh.e_ehsize = ordered<decltype(eh.e_ehsize)>(sizeof(Ehdr), be);
    // By now out includes the three headers, so its size is the first offset past them.
    const quint64 tableOffset = f.damage == ElfDamage::HeadersPastEnd ? quint64(out.size()) : quint64(headersOffset);
    eh.e_shoff = ordered<decltype(eh.e_shoff)>(tableOffset, be);
    eh.e_shentsize = ordered<decltype(eh.e_shentsize)>(sizeof(Shdr), be);
    eh.e_shnum = ordered<decltype(eh.e_shnum)>(3, be);
    eh.e_shstrndx = ordered<decltype(eh.e_shstrndx)>(f.damage == ElfDamage::NamesIndexOutOfRange ? 7 : 1, be);
    std::memcpy(out.data(), &eh, sizeof eh);

    // Leaves the null header and three bytes of the next one, while e_shnum still promises three
    // headers.
    if (f.damage == ElfDamage::CutInHeaders)
        out.truncate(headersOffset + qsizetype(sizeof(Shdr)) + 3);
    return out;
}

QByteArray elfFile(const ElfFixture& f)
{
    return f.is64 ? elfFile<Elf64_Ehdr, Elf64_Shdr>(f) : elfFile<Elf32_Ehdr, Elf32_Shdr>(f);
}

// The offset of the node whose UTF-16 key is `key`.
qsizetype nodeOffset(const QByteArray& block, const QString& key)
{
    // utf16() gives the key in host order, two bytes a character, which matches the block on a
    // little-endian host.
    const QByteArray utf16(reinterpret_cast<const char*>(key.utf16()), key.size() * 2);
    const qsizetype at = block.indexOf(utf16);
    // A node begins with three 16-bit words, its length, value length and type, and the key
    // follows at byte 6. The first match wins, so the key must not occur earlier in the block; -1
    // means it wasn't found, and callers here don't test for it.
    return at < 0 ? -1 : at - 6;
}

// Overwrites the node's first word, low byte first: 0xFFF0 is stored as F0 FF. Nothing else in the
// block is adjusted, which is what makes it inconsistent.
void setLength(QByteArray& block, qsizetype nodeAt, quint16 length)
{
    block[nodeAt] = char(length & 0xFF);
    block[nodeAt + 1] = char(length >> 8);
}

// Bytes that end right where an inaccessible page begins, so a read past
// their end faults instead of passing unnoticed.
class GuardedBytes {
public:
    explicit GuardedBytes(const QByteArray& bytes)
    {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages and adds one, so that empty input still gets a data page. With
        // 4096-byte pages, 5000 bytes take 2 + 1 data pages, and length_ adds the guard page for 4
        // in all.
        dataPages_ = (std::size_t(bytes.size()) + page - 1) / page + 1;
        length_ = (dataPages_ + 1) * page;
        void* map = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            qFatal("mmap failed");
        base_ = static_cast<std::uint8_t*>(map);
        mprotect(base_ + dataPages_ * page, page, PROT_NONE);
        // The bytes are pushed against the guard page: 5000 bytes in three data pages start at
        // offset 7288. The start therefore has no fixed alignment, and for empty input it is the
        // guard page itself. Reads before the start are not caught.
        data_ = base_ + dataPages_ * page - std::size_t(bytes.size());
        std::memcpy(data_, bytes.constData(), std::size_t(bytes.size()));
        size_ = std::size_t(bytes.size());
    }
    ~GuardedBytes() { munmap(base_, length_); }
    // Copying is ruled out because two objects would unmap the same pages.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // The span points into the mapping and must not outlive this object.
    std::span<const std::uint8_t> span() const { return {data_, size_}; }

private:
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t length_ = 0;
    std::size_t dataPages_ = 0;
};

// Looks only under the first listed translation, with no fallback to later ones, the same rule
// translations_data expects of ReadFileVersion. An unreadable or empty list gives nullopt.
std::optional<QString> fileVersionIn(std::span<const std::uint8_t> block)
{
    const auto list = VersionInfo::translations(block);
    if (!list || list->empty())
        return std::nullopt;
    const auto value = VersionInfo::queryString(block, VersionInfo::stringFileInfoPath(list->front(), u"FileVersion"));
    if (!value)
        return std::nullopt;
    return QString::fromStdU16String(*value);
}

} // namespace

// Lets ElfDamage travel in a test data column. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(ElfDamage)

class TestFileVersion : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the run; the folder and its fixtures go when the test object is
    // destroyed.
    QTemporaryDir dir_;
    int fileCount_ = 0;

    // The counter gives each call a new name, fixture1.so, fixture2.so and so on, so one data row
    // can't read what another wrote. A failed or short write ends the whole run, as later results
    // would mean nothing.
    QString writeFile(const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("fixture%1.so").arg(++fileCount_));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return path;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(dir_.isValid());
    }

    void translations_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("expected");

        QTest::newRow("0416/04E4 holding 2.3.0.1") << ptBrBlock() << "2.3.0.1";
        QTest::newRow("1009/04B0 keyed as 100904B0")
            << versionBlock({{EnCa, {{"FileVersion", "1.0.0.12"}}}}, {EnCa}) << "1.0.0.12";
        // FileVersion exists, but under the second translation, and the first one's table lacks
        // it: the answer is empty, not the second table's value.
        QTest::newRow("only under the second translation")
            << versionBlock({{PtBr, {{"ProductName", "Frota"}}}, {EnUs, {{"FileVersion", "2.3.0.1"}}}}, {PtBr, EnUs})
            << "";
        // The table order is the reverse of the translation order, which shows that the
        // translation list decides and not the position of the table.
        QTest::newRow("first translation wins over a second")
            << versionBlock({{EnUs, {{"FileVersion", "9.9.9.9"}}}, {PtBr, {{"FileVersion", "2.3.0.1"}}}}, {PtBr, EnUs})
            << "2.3.0.1";
        QTest::newRow("value kept exactly as stored") << ptBrBlock(QStringLiteral(" 1.0 beta (versão 7) ")) << " 1.0 beta (versão 7) ";
        // Expected to look the same as having no version, since comparing QStrings treats null and
        // empty as equal.
        QTest::newRow("empty value") << ptBrBlock(QString()) << "";
        QTest::newRow("no translation table") << versionBlock({{PtBr, {{"FileVersion", "2.3.0.1"}}}}, {}) << "";
        QTest::newRow("translation without a string table")
            << versionBlock({{EnUs, {{"FileVersion", "2.3.0.1"}}}}, {PtBr}) << "";
        QTest::newRow("no FileVersion entry")
            << versionBlock({{PtBr, {{"ProductVersion", "2.3.0.1"}}}}, {PtBr}) << "";
    }

    void translations()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, expected);
        ElfFixture fixture;
        fixture.contents = block;
        const QString version = ReadFileVersion(writeFile(elfFile(fixture)));
        QCOMPARE(version, expected);
    }

    void elfLayouts_data()
    {
        QTest::addColumn<bool>("is64");
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<QByteArray>("sectionName");
        QTest::addColumn<ElfDamage>("damage");
        QTest::addColumn<QString>("expected");

        const QByteArray name = FileVersionSectionName;
        QTest::newRow("Elf64 little-endian") << true << false << name << ElfDamage::None << "2.3.0.1";
        QTest::newRow("Elf32 little-endian") << false << false << name << ElfDamage::None << "2.3.0.1";
        QTest::newRow("Elf64 big-endian") << true << true << name << ElfDamage::None << "2.3.0.1";
        QTest::newRow("Elf32 big-endian") << false << true << name << ElfDamage::None << "2.3.0.1";
        QTest::newRow("no version section") << true << false << QByteArray(".rodata") << ElfDamage::None << "";
        // One character longer than the wanted name, so a comparison by prefix would accept it.
        QTest::newRow("name only starts alike") << true << false << QByteArray(".fileversionx") << ElfDamage::None << "";
        QTest::newRow("section reaches past the file") << true << false << name << ElfDamage::SectionPastEnd << "";
        QTest::newRow("section headers past the file") << true << false << name << ElfDamage::HeadersPastEnd << "";
        QTest::newRow("name table index out of range") << false << false << name << ElfDamage::NamesIndexOutOfRange << "";
        QTest::newRow("name offset past the name table") << true << false << name << ElfDamage::NameOffsetPastTable << "";
        QTest::newRow("file cut inside the section headers") << true << false << name << ElfDamage::CutInHeaders << "";
        QTest::newRow("section without file contents") << false << false << name << ElfDamage::NoBits << "";
    }

    void elfLayouts()
    {
        QFETCH(bool, is64);
        QFETCH(bool, bigEndian);
        QFETCH(QByteArray, sectionName);
        QFETCH(ElfDamage, damage);
        QFETCH(QString, expected);
        ElfFixture fixture;
        fixture.is64 = is64;
        fixture.bigEndian = bigEndian;
        fixture.sectionName = sectionName;
        fixture.contents = ptBrBlock();
        fixture.damage = damage;
        QCOMPARE(ReadFileVersion(writeFile(elfFile(fixture))), expected);
    }

    void damagedBlocks_data()
    {
        QTest::addColumn<QByteArray>("block");

        QByteArray rootTooLong = ptBrBlock();
        // Eight bytes more than the section holds, so following the root's length would run off
        // the end.
        setLength(rootTooLong, 0, quint16(rootTooLong.size() + 8));
        QTest::newRow("root claims more than the section") << rootTooLong;

        QByteArray rootTooShort = ptBrBlock();
        // Four is less than the six bytes of the three leading words, so the length can't even
        // cover them.
        setLength(rootTooShort, 0, 4);
        QTest::newRow("root shorter than its own header") << rootTooShort;

        QByteArray entryTooLong = ptBrBlock();
        setLength(entryTooLong, nodeOffset(entryTooLong, QStringLiteral("FileVersion")), 0xFFFF);
        QTest::newRow("entry claims more than its table") << entryTooLong;

        QByteArray tableTooLong = ptBrBlock();
        setLength(tableTooLong, nodeOffset(tableTooLong, QStringLiteral("041604E4")), 0xFFF0);
        QTest::newRow("string table claims more than its parent") << tableTooLong;

        QByteArray varTooLong = ptBrBlock();
        // The value length is the node's second word, and only its low byte is changed. One
        // translation takes 4 bytes, so the claim goes from 4 to 240.
        const qsizetype var = nodeOffset(varTooLong, QStringLiteral("Translation"));
        varTooLong[var + 2] = char(0xF0); // wValueLength far past the node
        QTest::newRow("translation value claims more than its node") << varTooLong;

        QByteArray wrongRoot = ptBrBlock();
        // Byte 6 of the node is the low half of the key's first character, which turns VS into WS
        // while the lengths stay right.
        wrongRoot[nodeOffset(wrongRoot, QStringLiteral("VS_VERSION_INFO")) + 6] = 'W';
        QTest::newRow("root key is not VS_VERSION_INFO") << wrongRoot;

        QTest::newRow("cut in the middle") << ptBrBlock().left(ptBrBlock().size() / 2);
        // Just the three leading words, all zero: no key follows and the length says nothing is
        // there.
        QTest::newRow("six zero bytes") << QByteArray(6, '\0');
    }

    void damagedBlocks()
    {
        QFETCH(QByteArray, block);
        ElfFixture fixture;
        fixture.contents = block;
        QCOMPARE(ReadFileVersion(writeFile(elfFile(fixture))), QString());
    }

    // Hostile bytes anywhere in the block: the parser must stay inside it.
    // The block ends at an inaccessible page, so any overrun faults here.
    void everyCorruptionStaysInBounds()
    {
        const QByteArray valid = ptBrBlock();
        // A proper prefix must never yield a version, since the root still claims the full length.
        // Length 0 is included, where the span is empty and its address is already unreadable.
        for (qsizetype length = 0; length < valid.size(); ++length) {
            GuardedBytes cut(valid.left(length));
            QVERIFY2(!fileVersionIn(cut.span()), qPrintable(QStringLiteral("cut at %1").arg(length)));
        }
        for (qsizetype at = 0; at < valid.size(); ++at) {
            // Zero and 0xFF push a length byte to its extremes, and 3 makes small, unaligned
            // values.
            for (char value : {char(0x00), char(0x03), char(0xFF)}) {
                QByteArray damaged = valid;
                damaged[at] = value;
                GuardedBytes guarded(damaged);
                const auto version = fileVersionIn(guarded.span());
                // Some changes leave a readable version, for instance one inside another entry's
                // text, so a result is allowed. It can't hold more UTF-16 units than half the
                // block's bytes.
                if (version)
                    QVERIFY(version->size() <= valid.size() / 2);
            }
        }
    }

    void filesWithoutVersion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty path") << "empty";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("empty file") << "zero";
        // The words are in the file as plain text, so a reader that merely searched for them would
        // be caught.
        QTest::newRow("text file") << "text";
        QTest::newRow("ELF magic alone") << "magic";
    }

    void filesWithoutVersion()
    {
        QFETCH(QString, kind);
        QString path;
        // The kind "empty" matches no branch and leaves the path empty.
        if (kind == "missing")
            path = dir_.filePath(QStringLiteral("nothing-here.so"));
        else if (kind == "folder")
            path = dir_.path();
        else if (kind == "zero")
            path = writeFile({});
        else if (kind == "text")
            path = writeFile("FileVersion 2.3.0.1\n");
        else if (kind == "magic")
            path = writeFile(QByteArray(ELFMAG) + char(ELFCLASS64) + char(ELFDATA2LSB));
        QCOMPARE(ReadFileVersion(path), QString());
    }

    // The build stamps every binary with the project's version.
    void builtBinariesCarryTheProjectVersion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("description");
        QTest::newRow("module") << "libveiculos.so"
                                << "Módulo de veículos";
        QTest::newRow("host") << "frota"
                              << "Frota";
    }

    void builtBinariesCarryTheProjectVersion()
    {
        QFETCH(QString, file);
        QFETCH(QString, description);
        const QString path = QStringLiteral(FROTA_BIN_DIR "/") + file;
        // A binary that wasn't built skips its row instead of failing it.
        if (!QFile::exists(path))
            QSKIP("not built");
        QCOMPARE(ReadFileVersion(path), QStringLiteral(FROTA_VERSION));

        const QByteArray section = readFileVersionSection(path);
        // Only a view: section has to stay alive as long as block and the values queried from it.
        const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(section.constData()),
                                                  std::size_t(section.size()));
        const auto text = [&](std::u16string_view name) {
            const auto value = VersionInfo::queryString(block, VersionInfo::stringFileInfoPath(PtBr, name));
            // The marker keeps an absent entry apart from one stored empty.
            return value ? QString::fromStdU16String(*value) : QStringLiteral("<missing>");
        };
        QCOMPARE(text(u"ProductName"), QStringLiteral("Frota"));
        QCOMPARE(text(u"FileDescription"), description);

        // A lone backslash asks for the root's value, the fixed-size record. Its first four 32-bit
        // words are the signature, the structure version and the two halves of the file version.
        const auto fixed = VersionInfo::query(block, u"\\");
        QVERIFY(fixed && fixed->bytes.size() >= 16);
        std::uint32_t words[4];
        // Copied out because the bytes needn't be aligned for 32-bit reads.
        std::memcpy(words, fixed->bytes.data(), sizeof words);
        QCOMPARE(words[0], VersionInfo::FixedFileInfoSignature);
        std::uint32_t ms = 0, ls = 0;
        QVERIFY(VersionInfo::parseVersionNumbers(FROTA_VERSION, ms, ls));
        QCOMPARE(words[2], ms);
        QCOMPARE(words[3], ls);
    }
};

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestFileVersion)
#include "test_file_version.moc"
