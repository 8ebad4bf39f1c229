/*
 * Swaps the translators as a set: the old catalogues come out before new ones load, and the locale
 * is recorded only once this program's own catalogue is loaded.
 */
#include "language_switch.h"

#include <QCoreApplication>
#include <QLibraryInfo>

static void initTranslations()
{
    // The catalogues are compiled into a static library: register them explicitly.
    Q_INIT_RESOURCE(translations);
}

LanguageSwitch::LanguageSwitch(QObject *parent) : QObject(parent)
{
    initTranslations();
}

LanguageSwitch::~LanguageSwitch()
{
    removeAll();
}

void LanguageSwitch::removeAll()
{
    QCoreApplication::removeTranslator(&m_own);
    if (m_qtInstalled)
        QCoreApplication::removeTranslator(&m_qt);
    m_qtInstalled = false;
    m_locale.clear();
}

bool LanguageSwitch::use(const QString &locale)
{
    if (locale == m_locale)
        return true;
    // This also clears the locale, so a failed load leaves the English source texts and a later
    // call tries again.
    removeAll();
    if (locale.isEmpty())
        return true;
    if (!m_own.load(QStringLiteral("qx7316_") + locale, QStringLiteral(":/translations")))
        return false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    // Qt's own catalogue is a nicety: without it only Qt's dialogs stay English.
    if (m_qt.load(QStringLiteral("qtbase_") + locale, qtFolder))
        m_qtInstalled = QCoreApplication::installTranslator(&m_qt);
    // Installed last: Qt asks the newest translator first, so this program's wording wins over
    // Qt's.
    QCoreApplication::installTranslator(&m_own);
    m_locale = locale;
    return true;
}
