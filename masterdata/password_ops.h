#pragma once
// The query password kept in tbl_qx. Failed statements throw DbError.

#include <QString>

namespace password {

// Replaces the password when OLDPASSWORD (trimmed) matches a stored row; the
// new one is stored trimmed in every row. False when the old one does not
// match, which includes an empty table.
bool changePassword(const QString &oldPassword, const QString &newPassword);

}  // namespace password
