#pragma once
#include <QWidget>
#include <memory>

class IniFile;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The exit backup window: offers a last copy of the database, then ends the program or
// returns to work.
class ExitBackupWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExitBackupWindow(QWidget *parent = nullptr);
    ~ExitBackupWindow() override;

    QLabel *adviceLabel;
    QProgressBar *backupProgress;
    QCheckBox *backupOnExitCheck;
    QPushButton *backupButton;
    QPushButton *exitButton;
    QPushButton *cancelButton;

    bool Copying() const { return m_copying; }
    // Where the exit copy goes today: the backup folder's day folder + "12.mdb".
    static QString ExitBackupPath(IniFile &settings);

public slots:
    void backupOnExitClicked();
    bool backupClicked(); // true when the copy was made
    void exitClicked();
    void cancelClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setButtonsEnabled(bool enabled);

    std::unique_ptr<IniFile> m_settings;
    bool m_copying = false;
};

extern ExitBackupWindow *g_exitBackupWindow;
