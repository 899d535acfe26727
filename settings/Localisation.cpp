/*
 * Keeps the list of interface languages and steers the loading of their catalogues. set_locale()
 * starts a load, and the translator's signals finish it: success is passed on as catalogueLoaded,
 * either kind of error goes to onFailure(), which tries English next.
 */
#include "settings/Localisation.h"

#include "platform/PoCatalogue.h"

#include <QDebug>

namespace brisquel {

QStringList interfaceLanguages()
{
    return {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
            QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("nl")};
}

QString defaultInterfaceLanguage(const QString &deviceLanguage)
{
    // Only the first two letters count: "de_AT" gives "de", while "pt_BR" gives "pt", which is not
    // in the list, and so "en".
    const QString code = deviceLanguage.left(2).toLower();
    return interfaceLanguages().contains(code) ? code : QStringLiteral("en");
}

Localisation::Localisation(PoCatalogue *translator, QObject *parent)
    : QObject(parent), m_translator(translator)
{
    connect(m_translator, &PoCatalogue::loaded, this, [this](const QString &code) {
        m_languageLoaded = true;
        emit catalogueLoaded(code);
    });
    connect(m_translator, &PoCatalogue::ioError, this, &Localisation::onFailure);
    connect(m_translator, &PoCatalogue::securityError, this, &Localisation::onFailure);
}

void Localisation::set_locale(const QString &code)
{
    // Recorded before the load starts, so that a failure reported during load() can switch the
    // selection to "en" without being overwritten here.
    m_selected = code;
    m_translator->load(code);
}

void Localisation::onFailure(const QString &code, const QString &message)
{
    qWarning().noquote() << "catalogue" << code << "not loaded:" << message;
    // This test ends the fall-back: only a failure of another language starts a new load.
    if (code != QLatin1String("en")) {
        set_locale(QStringLiteral("en"));
        return;
    }
    // English is shown through the msgids themselves, so a missing English catalogue loses
    // nothing; asking for it again would only fail again and hold the start-up gate forever.
    m_languageLoaded = true;
    emit catalogueLoaded(code);
}

QString Localisation::translate(const QString &english) const
{
    return m_translator->lookup(english);
}

QStringList Localisation::fancyInterfaceLanguages() const
{
    QStringList names;
    // Keeps the order of interfaceLanguages(), because LanguageDialog turns a picked row back into
    // a code by its position.
    for (const QString &code : interfaceLanguages())
        names << PoCatalogue::languageName(code);
    return names;
}

} // namespace brisquel
