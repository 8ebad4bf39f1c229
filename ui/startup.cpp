/*
 * Applies Qt 5's high-DPI attributes, then the application font.
 */
#include "startup.h"

#include "look.h"

#include <QApplication>
#include <QFont>

namespace Startup {

void prepareProcess()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
}

void prepareApplication()
{
    Look::installFontSubstitutes();
    QFont font = QApplication::font();
    font.setPointSize(8);
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    QApplication::setFont(font);
}

} // namespace Startup
