#pragma once
// The two sections of the house. The tables store the section as 0 (men)
// and 1 (women) in their `sex` columns; Query binds a Section as that
// number, so statements take it as a parameter instead of being written
// twice.

#include <QMetaType>
#include <QString>
#include <array>
#include <optional>

enum class Section { Men = 0, Women = 1 };

Q_DECLARE_METATYPE(Section)

inline constexpr std::array<Section, 2> AllSections{Section::Men, Section::Women};

// The number stored in the `sex` columns.
constexpr int sexCode(Section s) { return s == Section::Men ? 0 : 1; }
// The section of a stored number; nothing for anything but 0 and 1.
constexpr std::optional<Section> sectionOfCode(qint64 code)
{
    if (code == 0)
        return Section::Men;
    if (code == 1)
        return Section::Women;
    return std::nullopt;
}
constexpr Section otherSection(Section s) { return s == Section::Men ? Section::Women : Section::Men; }

// "男部" / "女部".
inline QString sectionName(Section s)
{
    return s == Section::Men ? QStringLiteral("男部") : QStringLiteral("女部");
}

// "男宾" / "女宾": a guest of the section.
inline QString guestName(Section s)
{
    return s == Section::Men ? QStringLiteral("男宾") : QStringLiteral("女宾");
}

// An open visit as the windows hand it to one another: its section, its
// plate as stored ("12") and its key in tbl_lib (0 when the plate has no
// open visit).
struct VisitRef {
    Section section = Section::Men;
    QString plate;
    qint64 id = 0;
    bool operator==(const VisitRef &) const = default;
};
