#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// A realistic Brazilian fleet for trying the module out: drivers, vehicles
// with photos, and document months around today so the expiry notice shows.
namespace DemoFleet {

struct Driver {
    QString name;
    QString licence; // categories, e.g. "AB"
    QDate licenceExpiry;
    QDate birthDate;
};

enum class BodyKind { Car,
                      Pickup,
                      Van,
                      Truck,
                      Bus };

struct Vehicle {
    QString plate; // "ABC-1234"
    QString plateState;
    QString renavam;
    QString owner;
    QString chassis;
    QString makeModel;
    int yearMade = 0;
    int yearModel = 0;
    QString fuel;
    int tank = 0;
    QString colour;
    QString dueMonth; // a month name, or empty
    QDate purchaseDate;
    double purchaseValue = 0;
    double marketValue = 0;
    QString driver;
    QString notes; // lines separated by CR LF
    BodyKind body = BodyKind::Car;

    // As the module's save derives it: make/model, " - ", year of manufacture.
    QString description() const;
};

QList<Driver> drivers(const QDate& today);
// Four vehicles fall due in today's month and four in the next one.
QList<Vehicle> vehicles(const QDate& today);

// A JPEG of a simple drawing of the vehicle with its plate.
QByteArray photo(const Vehicle& vehicle);

// Adds the drivers and the vehicles to the database in one transaction.
// Returns the number of vehicles. Throws on any failure, leaving nothing behind.
int add(const QString& database, const QString& user, const QString& password,
        const QDate& today = QDate::currentDate());

} // namespace DemoFleet
