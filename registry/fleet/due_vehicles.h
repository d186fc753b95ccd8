#pragma once

#include <QString>
#include <array>

class Query;

enum class DueCell { Plate,
                     Description,
                     Driver };

// The vehicles whose document falls due in one month, as the notice lists
// them. A cell's text is appended to the caller's: a sixth of a large fleet
// is a hundred thousand vehicles, and a text of its own for each cell was
// most of the notice's wait. A NULL cell adds nothing.
class DueVehicles {
public:
    virtual ~DueVehicles() = default;
    virtual int size() const = 0;
    virtual void appendCell(int row, DueCell cell, QString& text) const = 0;
};

// The due vehicles in the rows a query fetched, while it holds them. Only
// reads them, so another thread may, while the query's own thread goes on
// with other queries.
class FetchedDueVehicles : public DueVehicles {
public:
    // Raises the error of a column the result lacks.
    explicit FetchedDueVehicles(const Query& query);
    int size() const override;
    void appendCell(int row, DueCell cell, QString& text) const override;

private:
    const Query& query_;
    std::array<int, 3> columns_;
};
