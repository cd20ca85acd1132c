#pragma once
#include <QString>
#include <QWidget>

class DBGrid;
class LabeledEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class Query;
struct MemberFields;

// 会员管理: the members (found by card, phone or name), a member's fields, top-ups and their
// refunds, a senior user's adjustments, both ledgers, the statement of a period (printed, as PDF,
// exported), the stored value owed at the end of any day and the levels. A tool window with
// queries of its own; the rules are members/memberbook and members/memberledger.
class MemberWindow : public QWidget {
    Q_OBJECT
public:
    explicit MemberWindow(QWidget *parent = nullptr);
    ~MemberWindow() override;

    LabeledEdit *Edit_find; // card code, phone or name
    QPushButton *findButton;
    DBGrid *membersGrid;
    QTabWidget *pages;
    DBGrid *storedGrid; // 储值流水 of the member
    DBGrid *pointsGrid; // 积分流水 of the member
    QDateEdit *fromPicker, *toPicker;
    QPushButton *statementButton, *printButton, *pdfButton, *exportButton;
    DBGrid *statementGrid;
    QLabel *statementSummary;
    QDateEdit *liabilityPicker;
    QPushButton *liabilityButton, *liabilityPrintButton, *liabilityExportButton;
    DBGrid *liabilityGrid;
    QLabel *liabilitySummary;
    DBGrid *levelsGrid;
    LabeledEdit *Edit_levelName, *Edit_discount, *Edit_rate;
    QPlainTextEdit *memberPricesEdit; // one "品种=价格" a line
    QPushButton *levelNewButton, *levelSaveButton;

    QComboBox *customerCombo; // customers of the customer book
    LabeledEdit *Edit_card;
    QComboBox *levelCombo;
    QCheckBox *CheckBox_birthday;
    QDateEdit *birthdayPicker;
    QCheckBox *CheckBox_registered;
    LabeledEdit *Edit_remark;
    QPushButton *addButton, *changeButton, *disableButton, *deleteButton;

    LabeledEdit *Edit_amount, *Edit_bonus, *Edit_topUpNote;
    QComboBox *ComboBox_pay;
    QPushButton *topUpButton, *refundButton;

    LabeledEdit *Edit_adjustValue, *Edit_adjustPoints, *Edit_reason;
    QPushButton *adjustButton;

    // The member shown, -1 when none.
    qint64 Member() const { return m_member; }

public slots:
    void findClicked();
    void memberClicked();
    void addClicked();
    void changeClicked();
    void disableClicked();
    void deleteClicked();
    void topUpClicked();
    void refundClicked();
    void adjustClicked();
    void statementClicked();
    void printClicked();
    void pdfClicked();
    void exportClicked();
    void liabilityClicked();
    void liabilityPrintClicked();
    void liabilityExportClicked();
    void levelClicked();
    void levelNewClicked();
    void levelSaveClicked();

private:
    void showMember(qint64 id);
    void fillChoices();
    void afterWrite(qint64 member);
    bool readMemberFields(MemberFields &fields);

    Query *m_members, *m_stored, *m_points, *m_statement, *m_liability, *m_levels;
    qint64 m_member = -1, m_storedRow = -1, m_level = -1;
    QString m_statementOf, m_liabilityOf;
};

extern MemberWindow *g_memberWindow;
