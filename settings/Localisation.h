#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace brisquel {

class PoCatalogue;

/// The six interface languages in the order of the language dialog.
QStringList interfaceLanguages();
/// The interface language of a first start: the device's two-letter code when it is one of the
/// six, else "en".
QString defaultInterfaceLanguage(const QString &deviceLanguage);

/// The store key of the "Device language" choice: true while the interface language follows
/// the device's, resolved at every start by the rule of a first start.
inline const QString kFollowDeviceLanguage = QStringLiteral("followDeviceLanguage");

/// The interface language state of the run: which catalogue is in use, whether one has loaded,
/// and the fall-back to English when the chosen one cannot be read.
class Localisation : public QObject {
    Q_OBJECT
public:
    explicit Localisation(PoCatalogue *translator, QObject *parent = nullptr);

    /// Starts loading the catalogue of `code`; the result arrives as `catalogueLoaded` (or, after
    /// a failure, as a load of English). The stored choice is never changed here.
    void set_locale(const QString &code);

    QString selectedLanguage() const { return m_selected; }
    /// False until the first catalogue has loaded, then true for the rest of the run.
    bool languageLoaded() const { return m_languageLoaded; }
    QString translate(const QString &english) const;
    QStringList fancyInterfaceLanguages() const;

signals:
    void catalogueLoaded(const QString &code);

private:
    void onFailure(const QString &code, const QString &message);

    PoCatalogue *m_translator;
    QString m_selected;
    bool m_languageLoaded = false;
};

} // namespace brisquel
