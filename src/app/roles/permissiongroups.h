#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// One group of permission codes in the role editor, recognised by the prefixes its codes begin with. Its badges
/// are drawn in the theme's swatch of its index in all().
struct PermissionGroup
{
    QString name;
    QStringList prefixes; ///< empty for the catch-all group
};

/// The grouping of permission codes: a code belongs to the first group one of whose prefixes begins it, else to
/// "Other Permissions".
namespace PermissionGroups {

const QList<PermissionGroup> &all();
/// Index into all() of the group of `code`.
int indexOf(const QString &code);
const PermissionGroup &of(const QString &code);
/// The codes of `catalogue` that belong to group `index`, in catalogue order.
QStringList codesOf(int index, const QStringList &catalogue);
/// The role editor's label: the code without its group's first prefix, underscores as blanks.
QString shortLabel(const QString &code);
/// A badge's text: the code with underscores as blanks.
QString badgeText(const QString &code);

} // namespace PermissionGroups
