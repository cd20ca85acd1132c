/*
 * Declares the tea parameters window. Named pointers to each group's widgets are public, each
 * group has a pair of slots that forward a fixed index to the private helpers, and m_groups holds
 * each group's edit and list under the index the helpers share with TeaLists.
 */
#pragma once
#include <QWidget>
#include <array>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QToolButton;

// Tea parameters ("茶叶相关参数管理"): the varieties, origins and packaging kinds that the
// choice boxes of other screens offer, each added with "+" and removed with "-".
class TeaParametersWindow : public QWidget {
    Q_OBJECT
public:
    explicit TeaParametersWindow(QWidget *parent = nullptr);
    ~TeaParametersWindow() override;

    QGroupBox *varietyBox, *originBox, *packagingBox;
    QLineEdit *varietyEdit, *originEdit, *packagingEdit;
    QToolButton *addVarietyButton, *removeVarietyButton, *addOriginButton, *removeOriginButton, *addPackagingButton, *removePackagingButton;
    QListWidget *varietyList, *originList, *packagingList;
    QLineEdit *minimumStockEdit;           // the chosen variety's 最低库存
    QToolButton *setMinimumStockButton;  // "设定": stores it

public slots:
    void FormShow();
    // The number passed is the group index: 0 varieties, 1 origins, 2 packaging, matching
    // TeaLists.
    void SpeedButton1Click() { addEntry(0); }
    void SpeedButton2Click() { removeEntry(0); }
    void SpeedButton3Click() { addEntry(1); }
    void SpeedButton4Click() { removeEntry(1); }
    void SpeedButton5Click() { addEntry(2); }
    void SpeedButton6Click() { removeEntry(2); }
    void ListBox1Click() { copySelection(0); }
    void ListBox2Click() { copySelection(1); }
    void ListBox3Click() { copySelection(2); }
    void setMinimumStockClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Only the two widgets the shared helpers touch for one group.
    struct Group {
        QLineEdit *edit;
        QListWidget *list;
    };
    void addEntry(int group);
    void removeEntry(int group);
    void copySelection(int group);
    void reload(int group);

    // Filled by the constructor; indexes 0 to 2 line up with TeaLists.
    std::array<Group, 3> m_groups;
};

extern TeaParametersWindow *g_teaParametersWindow;
