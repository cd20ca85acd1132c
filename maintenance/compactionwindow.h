#pragma once
#include <QWidget>

class LabeledEdit;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;

// The compaction window ("数据库压缩"): compacts and checks a database file with the engine.
class CompactionWindow : public QWidget {
    Q_OBJECT
public:
    explicit CompactionWindow(QWidget *parent = nullptr);
    ~CompactionWindow() override;

    LabeledEdit *pathEdit; // 路径：
    QToolButton *browseButton; // ...
    QToolButton *defaultPathButton; // 默认
    QPushButton *compactButton;      // 压缩数据库
    QStatusBar *statusLine;

    // What the status bar's one panel shows.
    QString StatusText() const;

public slots:
    void browseClicked();
    void defaultPathClicked();
    bool compactClicked(); // true when the file was compacted

private:
    QLabel *m_status;
};

extern CompactionWindow *g_compactionWindow;
