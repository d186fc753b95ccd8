/*
 * Reads one month's vehicles on a thread and connection of its own, started by the constructor.
 * vehicles() waits for the result, while the reading transaction stays open until the destructor
 * releases the thread, which then ends it and closes the connection.
 */
#include "registry/fleet/due_month_reader.h"

#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/vehicle_rules.h"

DueMonthReader::DueMonthReader(Connection::Login login, QString month,
                               std::function<void(const DueVehicles&)> onRows)
    : thread_([this, login = std::move(login), month = std::move(month), onRows = std::move(onRows)] {
          read(login, month, onRows);
      })
{
}

DueMonthReader::~DueMonthReader()
{
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// The reference is good until the destructor runs; a failed read is raised again on each call.
const DueVehicles& DueMonthReader::vehicles()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return read_; });
    if (failure_)
        std::rethrow_exception(failure_);
    return *vehicles_;
}

void DueMonthReader::read(const Connection::Login& login, const QString& month,
                          const std::function<void(const DueVehicles&)>& onRows) noexcept
{
    Connection connection;
    Transaction transaction(&connection);
    Query query(&connection, &transaction);
    std::exception_ptr failure;
    try {
        connection.setLogin(login);
        connection.open();
        // It only reads, so the database's read-only flag need not be asked.
        transaction.setParameters(Transaction::readOnlySnapshot());
        transaction.start();
        // Written without the lock, since vehicles() does not touch it before read_ is set under
        // the lock.
        vehicles_.emplace(VehicleRules::fetchDueIn(query, month));
        // Runs on this thread, before vehicles() can return; what it throws counts as a failed
        // read.
        if (onRows)
            onRows(*vehicles_);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::unique_lock lock(mutex_);
        failure_ = failure;
        read_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        vehicles_.reset();
    }
    // The function is noexcept, so an exception escaping here would end the program; the result
    // was handed over before this.
    try {
        if (transaction.active())
            transaction.commit();
        connection.close();
    } catch (...) {
    }
}
