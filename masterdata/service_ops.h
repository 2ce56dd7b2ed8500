#pragma once
// Service-fee items (tbl_service). Names are unique; services are added and
// deleted, never edited. Failed statements throw DbError.

#include <QList>
#include <QString>

namespace services {

struct Service {
    QString id;
    QString name;
    double price = 0;
    QString remark;
};

QList<Service> all();

enum class Check { Done, NameMissing, PriceMissing, NameTaken };

// Adds a service; an empty name or price, or a name already present, is
// refused and nothing is written.
Check addService(const QString &name, const QString &price, const QString &remark);
void deleteService(const QString &id);

}  // namespace services
