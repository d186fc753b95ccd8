#pragma once

#include "registry/db/connection.h"
#include "registry/fleet/due_vehicles.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// One month's due vehicles, read on an attachment, a transaction and a
// thread of their own, so that another month can be read meanwhile. The
// rows stay until this goes.
class DueMonthReader {
public:
    // Starts reading at once. `onRows`, when given, runs on the reading
    // thread once the rows are fetched; what it raises is raised by
    // vehicles().
    DueMonthReader(Connection::Login login, QString month,
                   std::function<void(const DueVehicles&)> onRows = nullptr);
    // Lets the thread end its transaction and attachment, and joins it.
    ~DueMonthReader();
    DueMonthReader(const DueMonthReader&) = delete;
    DueMonthReader& operator=(const DueMonthReader&) = delete;

    // Waits for the rows; from then on only the caller reads them. Raises
    // what the reading raised.
    const DueVehicles& vehicles();

private:
    void read(const Connection::Login& login, const QString& month,
              const std::function<void(const DueVehicles&)>& onRows) noexcept;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool read_ = false;
    bool released_ = false;
    std::optional<FetchedDueVehicles> vehicles_;
    std::exception_ptr failure_;
    std::thread thread_;
};
