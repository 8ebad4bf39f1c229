#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

// The display language of the application: this program's catalogue for
// the chosen language and Qt's own (so Qt's dialogs speak it too). The
// source texts are English: English needs no catalogue.
class LanguageSwitch : public QObject
{
    Q_OBJECT

public:
    explicit LanguageSwitch(QObject *parent = nullptr);
    ~LanguageSwitch() override;

    // Installs the catalogues of `locale` ("zh_CN"), or none for an empty
    // one; false when this program has no catalogue for it. Qt then sends
    // every widget a QEvent::LanguageChange.
    bool use(const QString &locale);
    QString locale() const { return m_locale; }

private:
    void removeAll();

    QTranslator m_own;
    QTranslator m_qt;
    bool m_qtInstalled = false;
    QString m_locale;
};
