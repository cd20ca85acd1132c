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

    QTabWidget *PageControl1;
    // The journal page.
    QLineEdit *Edit1;          // 编号
    QCheckBox *CheckBox1;      // 按日期
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    QLineEdit *Edit2;          // 用户
    QComboBox *ComboBox1;      // 类型
    QPushButton *Button1;      // "查询"
    QPushButton *Button2;      // "导出"
    DBGrid *DBGrid1;
    // The change log page.
    QComboBox *ComboBox2;      // 表名
    QCheckBox *CheckBox2;
    QDateEdit *DateTimePicker3, *DateTimePicker4;
    QLineEdit *Edit3;
    QComboBox *ComboBox3;      // 操作
    QPushButton *Button3;
    QPushButton *Button4;
    DBGrid *DBGrid2;

    Query *Journal() const { return m_journal; }
    Query *Log() const { return m_log; }

public slots:
    void Button1Click();
    void Button3Click();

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
