#pragma once
#include "datalayer/rowasloaded.h"
#include "widgets/listscreen.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Connection;
class DBGrid;
class FilterBar;
class IniFile;
class LabeledEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;
struct BlendFields;

// Inventory ("库存管理"): the stock tab corrects and deletes lots, the blending tab composes
// blends from portions of lots and keeps the list of blends.
class InventoryScreen : public ListScreen {
    Q_OBJECT
public:
    explicit InventoryScreen(QWidget *parent = nullptr);
    ~InventoryScreen() override;

    QTabWidget *screenTabs;
    QWidget *stockPage; // "库存管理"
    QWidget *blendPage; // "配茶管理"

    // Stock tab.
    QGroupBox *stockBox; // the field panel
    QFrame *stockDivider;
    QRadioButton *rawTeaRadio; // "毛茶"
    QRadioButton *netTeaRadio; // "净茶"
    LabeledEdit *lotNumberEdit;  // 编号
    LabeledEdit *varietyEdit; // 品种
    LabeledEdit *originEdit; // 产地
    LabeledEdit *supplierEdit; // 供应商
    LabeledEdit *rawPriceEdit;  // 毛茶价
    LabeledEdit *totalWeightEdit;  // 总重量
    LabeledEdit *totalEdit;  // 总金额
    LabeledEdit *packagingEdit; // 包装
    LabeledEdit *intakeDateEdit; // 入库日期
    LabeledEdit *paidEdit; // 实付款
    LabeledEdit *handlerEdit; // 经办人
    LabeledEdit *netPriceEdit; // 净茶价
    QComboBox *yieldCombo;       // yield ratio
    QLabel *averageYieldLabel;             // the average yield of the loaded lot's supplier and variety
    LabeledEdit *salePriceEdit; // 销售单价
    LabeledEdit *remainingEdit;  // 剩余重量
    QPushButton *clearRemainingButton;       // "X"
    QPushButton *correctButton;       // "修改(&E)"
    QPushButton *deleteButton;       // "删除(&D)"
    QPushButton *cleanButton;      // "毛茶加工": cleans the loaded raw lot
    QPushButton *countButton;      // "盘点": the count window, the loaded lot proposed for it
    QPushButton *packButton;       // "分装标签": packs the loaded lot into labelled bags
    QPlainTextEdit *remarkText;
    QComboBox *stockFilterCombo;
    QLineEdit *stockFilterEdit;
    QDateEdit *stockFilterPicker;
    QPushButton *stockQueryButton;  // "查询"
    QPushButton *exportButton; // "导出"
    QLabel *lowStockLabel;        // the varieties running low, whose lots the list marks
    DBGrid *stockGrid;
    QMenu *stockMenu;
    QAction *deleteLotAction, *reloadStockAction, *filterByLotNumberAction, *filterByVarietyAction, *filterByOriginAction, *filterBySupplierAction, *filterByHandlerAction, *filterByIntakeDateAction;
    QAction *lotJournalAction; // "库存变动": the lot's journal
    FilterBar *StockFilter;

    // Blending tab.
    QGroupBox *blendBox; // the blend panel
    LabeledEdit *blendNumberEdit;  // 配茶编号
    QComboBox *blendTeaKindCombo;       // 毛/净茶
    LabeledEdit *blendWeightEdit;  // 配茶总重
    LabeledEdit *blendTotalEdit;  // 总金额
    LabeledEdit *costPriceEdit;  // 成本单价
    LabeledEdit *blenderEdit; // 配茶师
    QDateEdit *blendDatePicker; // 配茶日期
    QComboBox *blendVarietyCombo;       // 品种
    QComboBox *blendOriginCombo;        // 产地
    LabeledEdit *blendSalePriceEdit; // 销售单价
    QCheckBox *autoNumberCheck;       // "自动编号"
    QPushButton *addBlendButton;       // "添加"
    QPushButton *changeBlendButton;       // "修改"
    QPushButton *deleteBlendButton;       // "删除"
    QTreeWidget *portionList;     // the portions of the blend being composed
    QPushButton *clearPortionsButton;      // "清空"
    QToolButton *removePortionButton;  // "移出"
    QLabel *blendsLabel;             // above the blend grid
    QComboBox *blendFilterCombo;
    QLineEdit *blendFilterEdit;
    QDateEdit *blendFilterPicker;
    QPushButton *blendQueryButton;
    DBGrid *blendsGrid;
    QMenu *blendsMenu;
    QAction *deleteBlendAction, *reloadBlendsAction, *filterBlendByNumberAction, *filterBlendByVarietyAction, *filterByBlenderAction, *filterBlendByDateAction;
    QLabel *allStockLabel;             // above the all-stock grid
    QComboBox *allStockFilterCombo;
    QLineEdit *allStockFilterEdit;
    QDateEdit *allStockFilterPicker;
    QPushButton *allStockQueryButton;
    DBGrid *allStockGrid;
    QMenu *allStockMenu;
    QAction *addToBlendAction; // "加入配茶"
    QPushButton *addToBlendButton; // "加入配茶", beside the list: what addToBlendAction does, in sight
    FilterBar *BlendFilter;
    FilterBar *AllStockFilter;

    // The ID of the stock lot last loaded on the stock tab; empty until one is.
    QString SelectedLot() const { return m_lotId; }
    // The ID of the blend last loaded on the blending tab; empty until one is.
    QString SelectedBlend() const { return m_blendId; }

public slots:
    void FormShow() override;
    void FormPaint() override;
    void stockGridCellClicked();
    void clearRemainingClicked();
    void lotJournalTriggered();
    void yieldChosen();
    void correctClicked();
    void deleteClicked();
    void stockFilterChanged();
    void stockQueryClicked();
    void exportClicked();
    void cleanClicked();
    void countClicked();
    void packClicked();

    void addToBlendClicked();
    void removePortionClicked();
    void clearPortionsClicked();
    // Offers the portions' shared 品种 and 产地 (else none, and "拼配") once they change.
    void portionsChanged();
    void autoNumberClicked();
    void addBlendClicked();
    void blendsGridCellClicked();
    void changeBlendClicked();
    void deleteBlendClicked();
    void blendFilterChanged();
    void blendQueryClicked();
    void allStockFilterChanged();
    void allStockQueryClicked();

protected:
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStockTab();
    void buildBlendTab();
    void resetStockFields();
    // The yield box offers the average of the loaded lot's supplier and variety first.
    void offerAverageYield(const QString &rawNet, const QString &supplier, const QString &variety);
    // Reads which varieties run low and marks their lots in the list.
    void markLowStock();
    // Runs a correction or deletion of the loaded lot the user confirmed; a refusal is shown and
    // the fields stay, unless the lot changed since it was loaded: then it is loaded again.
    void writeStock(const std::function<int(Connection &, const RowAsLoaded &)> &work);
    void resetBlend();
    // Runs an insert, correction or deletion of a blend the user confirmed: a refusal is
    // shown and the tab stays (the blend loaded again when it changed since it was loaded);
    // otherwise the selected blend is forgotten and the tab starts over.
    void writeBlend(const std::function<int(Connection &)> &work, const RowAsLoaded &loaded = {});
    BlendFields blendFields() const;

    QString m_lotId;
    RowAsLoaded m_loadedLot; // the lot as the stock tab loaded it: a write goes by it
    QString m_blendId;
    RowAsLoaded m_loadedBlend; // the blend as the blend tab loaded it
    QStringList m_lowVarieties;
    std::unique_ptr<IniFile> m_ini;
};

extern InventoryScreen *g_inventoryScreen;
