#pragma once
// Technicians (tbl_js). Numbers are unique among technicians; the stored
// password (remark) is written only, never read back. Failed statements
// throw DbError.

#include <QList>
#include <QString>
#include <optional>

namespace technicians {

struct Technician {
    QString id;
    QString no;
    QString name;
};

QList<Technician> all();

// Adds a technician unless the trimmed number is in use; false when refused.
bool addTechnician(const QString &no, const QString &name, const QString &password);
// Updates technician ID unless another one has the trimmed number; false
// when refused. Without PASSWORD the stored password stays as it is.
bool updateTechnician(const QString &id, const QString &no, const QString &name,
                      const std::optional<QString> &password);
void deleteTechnician(const QString &id);

}  // namespace technicians
