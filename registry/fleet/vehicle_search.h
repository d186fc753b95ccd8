#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "registry/fleet/search_result.h"
#include "registry/fleet/searched_text.h"

class Query;

// Finding vehicles by any part of what the user remembers of them: the
// plate (with or without its hyphen), the owner, the driver, the make and
// model, the chassis or the Renavam. Letter case and accents are ignored.

// A part of the fleet by plate: from `from` (null: the first plate) up to
// and without `to` (null: past the last). Searches of several parts run at
// once, each on an attachment of its own.
struct PlateRange {
    QString from;
    QString to;
};

// One part's search through `query`, whose transaction is active. The text
// (as searchedText() gives it) is sent as parameters only. The plates that
// begin with it are looked up only when `withStarting` is set: one part
// does it for all. Raises EDatabaseError.
SearchPart searchPart(Query& query, const QString& text, const PlateRange& range, bool withStarting);

// Plates that cut the fleet into `parts` parts of about the same size, the
// first part from the first plate and the last one past the last.
QList<PlateRange> plateRanges(Query& query, int parts);

// Searches on threads of their own, so that typing never waits for the
// database. Each search cancels the one still running; only the latest
// one's result is given. Reads on read-only, read-committed transactions of
// its own attachments, made when it is created.
class VehicleSearch : public QObject {
    Q_OBJECT

public:
    // `parts`: how many attachments search the fleet at once (0: as many as
    // suit the database and the machine). `responseTimeout` bounds each call
    // on a server as Connection's does, so that a server that stops
    // answering cannot keep the search from ending.
    VehicleSearch(const QString& database, const QStringList& params, int parts = 0, int responseTimeout = 0,
                  QObject* parent = nullptr);
    ~VehicleSearch() override;

    // Returns at once; found() or failed() follows, unless a later search
    // comes first. An empty text gives an empty result without a search.
    void search(const QString& typed);
    int parts() const;

    // How many parts suit the database (see the benchmark).
    static int partsFor(const QString& database);

signals:
    void found(const VehicleSearchResult& result);
    void failed(const QString& text, const QString& message);

private:
    struct Shared;
    class Worker;
    void partDone(quint64 sequence, int part, const SearchPart& result, const QString& failure);

    std::shared_ptr<Shared> shared_;
    std::vector<std::unique_ptr<Worker>> workers_;
    QList<SearchPart> collected_;
    QList<bool> arrived_;
    quint64 collecting_ = 0;
    QString collectingText_;
    bool collectingDone_ = false;
};
