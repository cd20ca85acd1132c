#pragma once
#include <QList>
#include <QStringList>
#include <QWidget>

class DBGrid;
class LabeledEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class Query;

// 盘点: opens a count over a scope of lots, weighs its lots one by one (scan or type the number,
// Enter, F2 takes the scale's stable reading less the container's tare), and posts it; the
// variance report beside it prints and exports. A tool window with queries of its own, which
// re-reads what other counters saved on a timer and whenever it becomes active.
class StocktakingWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRereadMs = 3000;

    explicit StocktakingWindow(QWidget *parent = nullptr);
    ~StocktakingWindow() override;

    QComboBox *scopeCombo;       // 范围: 全部有库存, 按品种, 选定批次
    QComboBox *varietyCombo;     // 品种
    LabeledEdit *Edit_lots;      // 批次: the numbers picked, apart by spaces or commas
    QPushButton *openButton;     // "开单"
    LabeledEdit *Edit_lot;       // 编号, scanned or typed; Enter looks it up
    QLabel *Label_lot;           // the lot looked up: variety, book, counted already
    QComboBox *containerCombo;   // 容器, with its tare
    QLabel *Label_scale;         // the scale's reading or why it cannot be taken
    QCheckBox *partsCheck;       // 分次称重: F2 adds a part instead of saving at once
    QLabel *Label_parts;         // the parts taken so far
    QPushButton *weighButton;    // "称重" (F2)
    LabeledEdit *Edit_weight;    // a weight typed instead of weighed
    QPushButton *saveButton;     // "保存"
    QPushButton *clearButton;    // "重称": forgets the parts taken
    LabeledEdit *Edit_container; // a container's name and tare, to add or change
    LabeledEdit *Edit_containerTare;
    QPushButton *containerButton; // "保存容器"
    QComboBox *uncountedCombo;   // 未盘批次: 保留账面重量, 清零
    QPushButton *postButton;     // "过账"
    QPushButton *cancelButton;   // "作废"
    DBGrid *countsGrid;          // the counts, newest first
    QTabWidget *pages;           // 盘点明细, 差异报表
    DBGrid *linesGrid;           // the count's lines as saved, on any counter
    QComboBox *reportCombo;      // 按批次, 按品种
    DBGrid *reportGrid;          // the variance report
    QPushButton *printButton;    // "打印"
    QPushButton *pdfButton;      // "导出PDF"
    QPushButton *exportButton;   // "导出"

    // The count loaded from the list; -1 when none.
    qint64 SelectedCount() const { return m_count; }
    // Opens the window on a lot of the stock list, proposed for a count of picked lots.
    void ProposeLot(const QString &number);

public slots:
    void openClicked();
    void lotEntered();
    void weighClicked();
    void saveClicked();
    void clearClicked();
    void containerClicked();
    void postClicked();
    void cancelClicked();
    void printClicked();
    void pdfClicked();
    void exportClicked();
    void countClicked();
    // Reads again what another counter may have changed: the list, the lines, the report.
    void Reread();

signals:
    // A count was posted: the lots it counted hold other weights now.
    void Posted(qint64 count);

protected:
    bool event(QEvent *event) override;

private:
    void loadCounts(qint64 current);
    void loadCount();
    QString countsState();
    void loadContainers(const QString &current);
    void showScale();
    void showLot();
    void clearWeighing();
    bool saveLine(const QList<double> &parts, const QStringList &frames, bool typed);
    bool countOpen() const;

    Query *m_counts;
    Query *m_lines;
    Query *m_report;
    Query *m_lookups;
    QTimer *m_reread;
    qint64 m_count = -1;
    QString m_seen; // what the last reading of the books found: counts, saves, states
    QList<double> m_parts;
    QStringList m_frames;
};

extern StocktakingWindow *g_stocktakingWindow;
