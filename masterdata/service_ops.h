#pragma once
// Service-fee items (tbl_service). Names are unique; services are added and
// deleted, never edited. Failed statements throw DbError.

#include <QList>
#include <QString>
#include <optional>

#include "data/money.h"

namespace services {

struct Service {
    QString id;
    QString name;
    Money price;
    QString remark;
};

QList<Service> all();

enum class Check { Done, NameMissing, PriceMissing, NameTaken };

// Adds a service; an empty name, no price, or a name already present is
// refused and nothing is written.
Check addService(const QString &name, std::optional<Money> price, const QString &remark);
void deleteService(const QString &id);

}  // namespace services
