#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace brisquel {

/// The in-app browser runs its web view in a program of its own, so that the engine's memory goes
/// when the browser closes. The app and that program speak JSON lines over the program's standard
/// input and output, one object a line with its kind in "type":
///   app to browser: load {url}, back, place {x, y, width, height}, show, hide, quit;
///   browser to app: ready {window}, window {window} (its window was built anew), loadStarted,
///                   loadFinished {ok, url, title, canGoBack}, urlChanged {url, canGoBack},
///                   titleChanged {title}, refused {url}, backKey.
/// A window is the platform's window id as a decimal string.
/// The program ends when it reads quit or its input closes.
namespace BrowserProtocol {

/// The program's file name in the app's module folder.
inline constexpr char kProgramName[] = "brisquel-browser";
/// No line is longer: a longer one means the peer is broken. The engine's longest address (2 MiB,
/// sent fully encoded) fits, and so a page cannot break the browser with one.
inline constexpr qsizetype kMaxLineBytes = 4 * 1024 * 1024;

/// One message as a line, newline included.
QByteArray line(const QJsonObject &message);
/// A message of a kind with no fields.
QByteArray line(const char *type);

/// Cuts the stream into messages, whatever pieces it arrives in.
class LineReader {
public:
    /// Appends what arrived and returns the messages it completes. False when the stream is broken
    /// (a line past kMaxLineBytes, or one that is not a JSON object); then nothing more is read.
    bool read(const QByteArray &data, QList<QJsonObject> &messages);

private:
    QByteArray m_pending;
    bool m_broken = false;
};

} // namespace BrowserProtocol

} // namespace brisquel
