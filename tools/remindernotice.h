#pragma once
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The notice of one due note. It shows without taking the keyboard from the window the clerk is
// typing in, and for its first second it ignores keys, should the window system give it the
// keyboard all the same: only a deliberate act after it was seen dismisses it ("知道了", Enter,
// Space or Escape, or its close box).
class ReminderNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIgnoreKeysMs = 1000;
    inline static const QString kCaption = QStringLiteral("记事本提醒");

    ReminderNotice(qint64 id, const QString &remindAt, const QString &text, QWidget *parent = nullptr);

    qint64 Id() const { return m_id; }
    QString Text() const;
    // True once the notice has been up for kIgnoreKeysMs.
    bool TakesKeys() const;

    QLabel *noteLabel;      // the note
    QPushButton *dismissButton; // "知道了"

signals:
    // The clerk dismissed the notice of the note reminded at remindAt; the window closes.
    void Dismissed(qint64 id, const QString &remindAt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qint64 m_id;
    QString m_remindAt;
    QElapsedTimer m_shown;
    QPointer<QWidget> m_typing; // the window that had the keyboard as the notice came up
};
