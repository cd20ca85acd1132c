#pragma once
#include <QWidget>

class DBGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Query;
struct AuditFilter;

// "库存变动与修改记录": the stock journal and the change log, read-only, each filtered by lot
// number (or table), date range, user and kind, with the listed rows' totals and export. A tool
// window beside the others, reading through queries of its own.
class StockHistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit StockHistoryWindow(QWidget *parent = nullptr);
    ~StockHistoryWindow() override;

    // The journal of one lot, as the inventory list's popup opens it.
    void ShowLot(qint64 lotId, const QString &lotNumber);

    QTabWidget *auditTabs;
    // The journal page.
    QLineEdit *lotNumberEdit;          // 编号
    QCheckBox *journalByDateCheck;      // 按日期
    QDateEdit *journalFromPicker, *journalToPicker;
    QLineEdit *journalUserEdit;          // 用户
    QComboBox *journalKindCombo;      // 类型
    QPushButton *journalQueryButton;      // "查询"
    QPushButton *journalExportButton;      // "导出"
    DBGrid *journalGrid;
    // The change log page.
    QComboBox *logTableCombo;      // 表名
    QCheckBox *logByDateCheck;
    QDateEdit *logFromPicker, *logToPicker;
    QLineEdit *logUserEdit;
    QComboBox *logOperationCombo;      // 操作
    QPushButton *logQueryButton;
    QPushButton *logExportButton;
    DBGrid *logGrid;

    Query *Journal() const { return m_journal; }
    Query *Log() const { return m_log; }

public slots:
    void journalQueryClicked();
    void logQueryClicked();

private:
    struct Bar {
        QWidget *subject;
        QCheckBox *byDate;
        QDateEdit *from, *to;
        QLineEdit *user;
        QComboBox *kind;
        QPushButton *query, *exporter;
    };
    Bar buildBar(QWidget *page, int first, const QString &subjectCaption, QWidget *subject, const QStringList &kinds);
    AuditFilter filterOf(const Bar &bar, const QString &subject) const;
    void exportGrid(DBGrid *grid);

    Query *m_journal;
    Query *m_log;
    Bar m_journalBar{}, m_logBar{};
    qint64 m_lotId = -1; // the lot the popup opened; forgotten once 编号 is typed
};

extern StockHistoryWindow *g_stockHistoryWindow;
