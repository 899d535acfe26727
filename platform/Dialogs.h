#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QGraphicsScene;

namespace brisquel {

/// One native dialog as shown to the user, kept for inspection.
struct DialogRecord {
    int id = 0;
    QString kind;          ///< "alert" or "list"
    QString title;
    QString message;       ///< simple markup (alerts)
    QStringList buttons;
    QStringList items;     ///< list dialogs
    int current = -1;      ///< list dialogs: the row marked as chosen, -1 none
    bool choiceRequired = false; ///< list dialogs: the first button ("OK") works once a row is marked
    bool cancelable = true;
    bool open = true;
};

/// Native alerts, single-choice lists and toasts. Every dialog and toast is recorded. The open
/// dialog can be answered programmatically (automation and tests) as well as by the user.
class NativeDialogs : public QObject {
    Q_OBJECT
public:
    using ButtonHandler = std::function<void(int buttonIndex)>; ///< -1: cancelled
    using PickHandler = std::function<void(int itemIndex)>;

    explicit NativeDialogs(QObject *parent = nullptr);

    /// Shows an alert; `onClose` gets the index of the pressed button, or -1 when cancelled.
    int alert(const QString &title, const QString &htmlMessage, const QStringList &buttons,
              bool cancelable, ButtonHandler onClose = {});
    /// Shows a single-choice list with the row `current` marked (-1: none); `onPick` runs at
    /// every pick (the dialog stays open, the picked row marked at once), `onClose` when a
    /// button closes it (-1 when cancelled). With `choiceRequired` the first button is dimmed
    /// and refused until a row is marked.
    int list(const QString &title, const QStringList &items, const QStringList &buttons,
             bool cancelable, PickHandler onPick = {}, ButtonHandler onClose = {}, int current = -1,
             bool choiceRequired = false);
    void toast(const QString &text);

    const QList<DialogRecord> &dialogs() const { return m_dialogs; }
    const QStringList &toasts() const { return m_toasts; }
    bool hasOpenDialog() const;

    /// Answers the open dialog (the most recent one still open). Return false when none is open,
    /// the index does not exist or the button waits for a choice.
    bool pick(int itemIndex);
    bool pressButton(int buttonIndex);
    bool cancel();
    /// Closes dialog `id` if it is open, without an answer: its handlers are not called.
    void closeDialog(int id);

signals:
    void dialogShown(int id);
    void dialogClosed(int id);
    void toastShown(const QString &text);

protected:
    /// Drawing hooks of a visible implementation; the base draws nothing.
    virtual void present(const DialogRecord &) {}
    virtual void dismiss(int /*id*/) {}
    virtual void mark(int /*id*/, int /*row*/) {}
    virtual void presentToast(const QString &) {}

private:
    struct Handlers {
        PickHandler onPick;
        ButtonHandler onClose;
    };
    DialogRecord *openDialog();
    void close(DialogRecord &record, int button);

    QList<DialogRecord> m_dialogs;
    QHash<int, Handlers> m_handlers;
    QStringList m_toasts;
    int m_nextId = 1;
};

/// Dialogs drawn on the stage in the app's own style (dark panel, Roboto, Holo blue buttons);
/// the user answers by tapping a button or row; a tap beside the panel or the back key cancels a
/// cancelable dialog. Toasts show one at a time near the bottom and let touches through.
class StageDialogs : public NativeDialogs {
    Q_OBJECT
public:
    StageDialogs(QGraphicsScene *scene, int stageWidth, QObject *parent = nullptr);
    ~StageDialogs() override;

protected:
    void present(const DialogRecord &record) override;
    void dismiss(int id) override;
    void mark(int id, int row) override;
    void presentToast(const QString &text) override;

private:
    struct Private;
    static void showNextToast(const std::shared_ptr<Private> &d);
    std::shared_ptr<Private> d;
};

} // namespace brisquel
