#pragma once
#include "datalayer/gridcontent.h"

#include <QSet>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class Query;
class GridModel;
class GridFooter;

enum class FooterKind { None, Text, Sum };

// One column of a grid, bound to a result column by name.
struct GridColumn {
    QString fieldName;     // "序号" draws row numbers; an empty name is a column that never sorts
    QString title;         // shown; the field name when empty
    QString displayFormat; // pattern for number cells ("￥,0.00"); empty: the field's own text
    int width = 0;         // pixels; 0 fits the column to its contents
    bool visible = true;
    FooterKind footer = FooterKind::None;
    QString footerText;    // FooterKind::Text, e.g. "总计："
    QString footerFormat;  // FooterKind::Sum, e.g. "0.00, Kg"
    QString footerField;   // FooterKind::Sum: the field summed, when not the column's own
    enum class Marker { None, Down, Up } marker = Marker::None;
};

// The field a column's footer sums.
inline QString SummedField(const GridColumn &column)
{
    return column.footerField.isEmpty() ? column.fieldName : column.footerField;
}

// The list grid shared by every screen (the old DBGrid): shows a query's rows through its
// columns, draws row numbers in "序号", colours rows, sorts on a title click, keeps the
// query's current row, and has an optional footer row with texts and sums.
//
// The loaded row is the current row: whatever the user does to make a row current (a click,
// the arrows, Page Up/Down, Home/End, Enter) loads it through CellClick, the one row-loading
// path. A requery keeps the loaded row current, or, when it no longer lists it, forgets it
// and says so with LoadedRowGone.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    // The old DataSource binding; nullptr unbinds. The grid follows every change of the query.
    void SetQuery(Query *query);
    Query *query() const { return m_query; }

    void SetColumns(const std::vector<GridColumn> &columns);
    const std::vector<GridColumn> &Columns() const { return m_columns; }
    int ColumnIndex(const QString &fieldName) const; // -1 when absent
    void SetColumnWidth(const QString &fieldName, int width);
    void SetColumnVisible(int column, bool visible);
    // Columns that step aside, in this order, when the grid is too narrow to show every column
    // with its numbers whole even with the texts cut and the titles on two lines; they come
    // back when the grid is wide enough. Their values stay in exports.
    void SetNarrowOrder(const QStringList &fieldNames);
    // Text columns that are never cut, like numbers (a lot number is read whole).
    void KeepWhole(const QStringList &fieldNames);
    // The fields the grid has set aside for want of room, in the order they stepped aside.
    QStringList ColumnsAside() const;

    void SetRowColours(bool on);
    // Rows the screen wants noticed (a variety running low) take the colour instead of the
    // alternating ones; the test gets the row in the list's current order.
    void SetRowMark(std::function<bool(int row)> marked, const QColor &colour);
    bool RowColours() const { return m_rowColours; }
    void SetTitleSort(bool on) { m_titleSort = on; }
    void SetFooterVisible(bool on); // the footer row (texts and sums of the columns' footers)
    bool FooterVisible() const;
    void SetFooterColour(const QColor &colour);
    QColor FooterColour() const;
    void SetCellAlignment(Qt::Alignment alignment); // titles, cells and footers alike
    Qt::Alignment CellAlignment() const { return m_alignment; }

    // What a cell shows (row in the list's current order, column of this grid).
    QString CellText(int row, int column) const;
    QString FooterCellText(int column) const;
    QColor RowColour(int row) const;
    // The whole text of a cell its column shows cut (elided), for the cell's tooltip; empty when
    // the cell shows all of it.
    QString CellToolTip(int row, int column) const;
    // A column's title as the header shows it: on two lines when the grid is short of room.
    QString ShownTitle(int column) const;

    // Sorts by a column as a title click does (markers and all); nothing for "序号" or no field.
    void TitleBtnClick(int column);

    // The grid's content for export: visible columns, all rows, the footer.
    std::unique_ptr<GridContent> Content() const;

    // The key (ID) of the row last loaded through CellClick, -1 when none or forgotten.
    qint64 LoadedKey() const { return m_loadedKey; }

signals:
    // Load the query's current row: the user made it current (click, mouse press, key, Enter).
    void CellClick();
    // A requery or a new statement no longer lists the loaded row: a write must not address it.
    void LoadedRowGone(qint64 key);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class GridModel;
    friend class DBGridContent;
    void rebuild();
    void recomputeFooter();
    void keepSummedFields();
    // wholeColumns: text columns measured on their widest values over every row, not the first rows.
    void fitColumns(bool growOnly = false, bool wholeColumns = true);
    void shareWidth();
    bool shown(int column) const;
    int titleWidth(int column) const;
    int naturalWidth(int column) const;
    void followCurrent();
    void loadCurrent();
    void keepLoadedRow();

    Query *m_query = nullptr;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fieldOf; // grid column -> query field, -1 when absent
    std::vector<uint8_t> m_rowNumber; // grid column -> whether it is the row number column
    std::vector<QString> m_footerCells;
    GridModel *m_model;
    GridFooter *m_footer;
    bool m_rowColours = true;
    std::function<bool(int row)> m_marked;
    QColor m_markColour;
    bool m_titleSort = true;
    bool m_syncing = false;
    bool m_pressing = false; // a mouse press loads once, after the view has moved
    qint64 m_loadedKey = -1;
    QString m_fittedTo; // the statement whose first rows the widths were measured on
    QSet<int> m_userWidths; // columns the user resized since that statement came
    bool m_fitting = false;
    std::vector<int> m_content; // each column's width for its first rows and total (or the set width)
    QStringList m_narrowOrder;  // fields that step aside first when the room is short
    QStringList m_whole;        // text fields never cut
    QSet<int> m_aside;          // columns set aside for want of room
    QString m_asideNotice;      // the titles' tooltip naming them
    bool m_twoLineTitles = false;
    int m_sharedWidth = -1;     // the viewport width the columns were last shared out for
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QList<QMetaObject::Connection> m_links;
};

// A screen's loaded key is forgotten when its grid no longer lists that row.
void ForgetWhenGone(DBGrid *grid, qint64 &key);
void ForgetWhenGone(DBGrid *grid, QString &key);
