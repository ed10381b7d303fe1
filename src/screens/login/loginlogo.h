#pragma once

#include <QRectF>

class QPainter;

/// The Quorvex mark, from the shipped vector logos, with a drawn stand-in when they are missing.
namespace LoginLogo {

enum class Variant { Small, Large }; // title bar mark; the card's large mark with its glow

void paint(QPainter &painter, const QRectF &rect, Variant variant);

} // namespace LoginLogo
