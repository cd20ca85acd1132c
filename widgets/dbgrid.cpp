#include "widgets/dbgrid.h"

#include "datalayer/numbertext.h"
#include "datalayer/query.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <map>

namespace {
const QString kRowNumber = QStringLiteral("序号");
const QColor kOdd(196, 196, 255);
const QColor kEven(221, 221, 255);
} // namespace

// The grid's view of its query: no rows of its own, every cell read from the query.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(DBGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_grid->m_query ? 0 : m_grid->m_query->RecordCount();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_grid->m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return m_grid->CellText(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return int(m_grid->m_alignment);
        case Qt::BackgroundRole:
            return m_grid->m_rowColours ? QVariant(m_grid->RowColour(index.row())) : QVariant();
        case Qt::ForegroundRole:
            return QColor(Qt::black);
        default:
            return QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal) {
            if (section < 0 || section >= columnCount())
                return QVariant();
            if (role == Qt::DisplayRole)
                return m_grid->ShownTitle(section);
            if (role == Qt::ToolTipRole && !m_grid->m_asideNotice.isEmpty())
                return m_grid->m_asideNotice;
            if (role == Qt::TextAlignmentRole)
                return int(m_grid->m_alignment);
            return QVariant();
        }
        // The indicator column marks the current row.
        if (role == Qt::DisplayRole && m_grid->m_query && m_grid->m_query->RecNo() == section + 1)
            return QStringLiteral("▶");
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
        m_marked = -1; // the view asks every title again
    }
    void rowChanged(int row)
    {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
    }
    // Only the row that lost the indicator and the one that got it: the view walks every row
    // named, which on a long list costs more than the move.
    void currentMoved()
    {
        const int now = m_grid->m_query ? m_grid->m_query->RecNo() - 1 : -1;
        for (int row : {m_marked, now})
            if (row >= 0 && row < rowCount())
                emit headerDataChanged(Qt::Vertical, row, row);
        m_marked = now;
    }

private:
    DBGrid *m_grid;
    int m_marked = -1; // the row the indicator was last drawn on
};

// The footer row under the cells, aligned with the grid's columns.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DBGrid *grid) : QWidget(grid), m_grid(grid) { hide(); }
    QColor colour = QColor(212, 208, 200);

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), colour);
        p.setPen(Qt::black);
        const int offset = m_grid->viewport()->x() - x();
        for (int c = 0; c < int(m_grid->Columns().size()); ++c) {
            if (m_grid->isColumnHidden(c))
                continue;
            const QRect cell(m_grid->columnViewportPosition(c) + offset, 0, m_grid->columnWidth(c), height());
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            // A total too wide for its column shows that it is cut, never only its last digits.
            const QRect text = cell.adjusted(3, 0, -3, 0);
            const QString shown = p.fontMetrics().elidedText(m_grid->FooterCellText(c), Qt::ElideRight, text.width());
            p.drawText(text, int(m_grid->CellAlignment()), shown);
        }
    }

private:
    DBGrid *m_grid;
};

// Export's view of a grid: the visible columns, every row, the footer. Each column's field is
// found once, not for every cell.
class DBGridContent : public GridContent {
public:
    explicit DBGridContent(const DBGrid *grid) : m_grid(grid)
    {
        const Query *q = grid->query();
        // A column set aside for want of room is still exported.
        for (int c = 0; c < int(grid->Columns().size()); ++c)
            if (grid->Columns()[size_t(c)].visible) {
                m_visible.push_back(c);
                m_field.push_back(q ? q->FieldIndex(grid->Columns()[size_t(c)].fieldName) : -1);
            }
    }
    int ColumnCount() const override { return int(m_visible.size()); }
    QString Title(int column) const override
    {
        const GridColumn &c = col(column);
        return c.title.isEmpty() ? c.fieldName : c.title;
    }
    Qt::Alignment Alignment(int) const override { return m_grid->CellAlignment(); }
    int ColumnWidth(int column) const override
    {
        const int c = m_visible[size_t(column)];
        return m_grid->isColumnHidden(c) ? m_grid->naturalWidth(c) : m_grid->columnWidth(c);
    }
    int RowCount() const override { return m_grid->query() ? m_grid->query()->RecordCount() : 0; }
    ContentCell Cell(int row, int column) const override
    {
        const int gc = m_visible[size_t(column)];
        ContentCell cell;
        const Query *q = m_grid->query();
        const int field = m_field[size_t(column)];
        const FieldKind kind = field >= 0 ? q->Kind(field) : FieldKind::Any;
        // Exports keep yes/no as True/False, the texts files made before always held.
        cell.text = field >= 0 && kind == FieldKind::YesNo ? q->Text(row, field) : m_grid->CellText(row, gc);
        if (field >= 0 && kind == FieldKind::YesNo)
            cell.shown = m_grid->CellText(row, gc);
        if (m_grid->m_rowNumber[size_t(gc)]) {
            cell.number = true;
            cell.value = row + 1;
        } else if (field < 0 || q->IsNull(row, field)) {
            cell.blank = true;
        } else if (kind == FieldKind::Number ||
                   (kind == FieldKind::Any && q->Value(row, field).typeId() != QMetaType::QString)) {
            cell.number = true;
            cell.value = q->Number(row, field);
        }
        return cell;
    }
    int FooterRowCount() const override { return m_grid->FooterVisible() ? 1 : 0; }
    ContentCell FooterCell(int, int column) const override
    {
        const GridColumn &c = col(column);
        ContentCell cell;
        cell.text = m_grid->FooterCellText(m_visible[size_t(column)]);
        cell.blank = c.footer == FooterKind::None;
        if (c.footer == FooterKind::Sum) {
            cell.number = true;
            Query *q = m_grid->query();
            const int field = q ? q->FieldIndex(SummedField(c)) : -1;
            cell.value = field >= 0 ? q->Sum(field) : 0;
        }
        return cell;
    }
    GridLook Look() const override
    {
        GridLook look;
        look.rowColours = m_grid->RowColours();
        look.footerBackground = m_grid->FooterColour();
        look.fontFamily = m_grid->font().family();
        return look;
    }

private:
    const GridColumn &col(int column) const { return m_grid->Columns()[size_t(m_visible[size_t(column)])]; }
    const DBGrid *m_grid;
    std::vector<int> m_visible;
    std::vector<int> m_field; // query field of each visible column, -1 when absent
};

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this)), m_footer(new GridFooter(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list (the arrows move in it): a table's Tab walks its cells and wraps.
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(16);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // The grid shares its width out itself (shareWidth): a stretched last section keeps a width
    // of its own when the others need more room.
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::TitleBtnClick);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_fitting)
            m_userWidths.insert(column);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (m_syncing || !m_query || !current.isValid())
            return;
        m_syncing = true;
        m_query->SetRecNo(current.row() + 1);
        m_syncing = false;
        // The user moved the highlight (keys, focus): the highlighted row is the loaded row.
        if (!m_pressing)
            loadCurrent();
    });
}

DBGrid::~DBGrid() = default;

void DBGrid::SetQuery(Query *query)
{
    for (const auto &link : m_links)
        disconnect(link);
    m_links.clear();
    m_query = query;
    keepSummedFields();
    if (m_query) {
        m_links << connect(m_query, &Query::rowsReset, this, &DBGrid::rebuild);
        m_links << connect(m_query, &Query::currentChanged, this, &DBGrid::followCurrent);
        m_links << connect(m_query, &Query::rowChanged, this, [this](int row) {
            m_model->rowChanged(row);
            recomputeFooter();
            fitColumns(true, false);
        });
        m_links << connect(m_query, &QObject::destroyed, this, [this] { SetQuery(nullptr); });
    }
    rebuild();
}

void DBGrid::SetColumns(const std::vector<GridColumn> &columns)
{
    m_columns = columns;
    m_fittedTo.clear();
    keepSummedFields();
    rebuild();
    for (int c = 0; c < int(m_columns.size()); ++c)
        setColumnHidden(c, !m_columns[size_t(c)].visible);
    fitColumns();
}

int DBGrid::ColumnIndex(const QString &fieldName) const
{
    for (int c = 0; c < int(m_columns.size()); ++c)
        if (m_columns[size_t(c)].fieldName == fieldName)
            return c;
    return -1;
}

void DBGrid::SetColumnWidth(const QString &fieldName, int width)
{
    const int c = ColumnIndex(fieldName);
    if (c < 0)
        return;
    m_columns[size_t(c)].width = width;
    fitColumns(true);
}

void DBGrid::SetColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    m_columns[size_t(column)].visible = visible;
    setColumnHidden(column, !visible);
    m_footer->update();
}

void DBGrid::SetRowColours(bool on)
{
    m_rowColours = on;
    viewport()->update();
}

void DBGrid::SetFooterVisible(bool on)
{
    m_footer->setVisible(on);
    updateGeometries();
}

bool DBGrid::FooterVisible() const
{
    return !m_footer->isHidden();
}

void DBGrid::SetFooterColour(const QColor &colour)
{
    m_footer->colour = colour;
    m_footer->update();
}

QColor DBGrid::FooterColour() const
{
    return m_footer->colour;
}

void DBGrid::SetCellAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_model->reset();
    m_footer->update();
}

QString DBGrid::CellText(int row, int column) const
{
    if (column < 0 || column >= int(m_columns.size()) || !m_query || row < 0 || row >= m_query->RecordCount())
        return QString();
    const GridColumn &c = m_columns[size_t(column)];
    if (m_rowNumber[size_t(column)])
        return QString::number(row + 1); // the position in the list as it is ordered now
    const int field = m_fieldOf[size_t(column)];
    if (field < 0 || m_query->IsNull(row, field))
        return QString();
    // A computed column (a sum) has no declared type: its numbers take the format all the same,
    // whole ones too (a sum of "ELSE 0" over no matching row is the integer 0).
    const FieldKind kind = m_query->Kind(field);
    const auto isNumber = [](int type) {
        return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
    };
    if (!c.displayFormat.isEmpty() &&
        (kind == FieldKind::Number || (kind == FieldKind::Any && isNumber(m_query->Value(row, field).typeId()))))
        return FormatFloat(c.displayFormat, m_query->Number(row, field));
    // A person reads yes/no as words; exports keep the stored True/False.
    if (kind == FieldKind::YesNo)
        return m_query->Number(row, field) != 0 ? QStringLiteral("是") : QStringLiteral("否");
    return m_query->Text(row, field);
}

QString DBGrid::FooterCellText(int column) const
{
    return column >= 0 && column < int(m_footerCells.size()) ? m_footerCells[size_t(column)] : QString();
}

void DBGrid::SetRowMark(std::function<bool(int row)> marked, const QColor &colour)
{
    m_marked = std::move(marked);
    m_markColour = colour;
    viewport()->update();
}

QColor DBGrid::RowColour(int row) const
{
    if (m_marked && m_marked(row))
        return m_markColour;
    const int recNo = row + 1;
    return recNo > 0 && recNo % 2 == 1 ? kOdd : kEven;
}

void DBGrid::TitleBtnClick(int column)
{
    if (!m_titleSort || column < 0 || column >= int(m_columns.size()))
        return;
    GridColumn &c = m_columns[size_t(column)];
    if (c.fieldName.isEmpty())
        return;
    if (c.marker == GridColumn::Marker::None)
        c.marker = GridColumn::Marker::Down;
    const QString sort = c.fieldName + (c.marker == GridColumn::Marker::Up ? " DESC" : " ASC");
    // A column the result lacks ("序号") cannot sort: the order stays.
    if (m_query && m_query->Active() && m_query->FieldIndex(c.fieldName) >= 0)
        m_query->SetSort(sort);
    c.marker = c.marker == GridColumn::Marker::Up ? GridColumn::Marker::Down : GridColumn::Marker::Up;
    if (!(QApplication::keyboardModifiers() & Qt::ControlModifier))
        for (GridColumn &other : m_columns)
            if (&other != &c)
                other.marker = GridColumn::Marker::None;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, c.marker == GridColumn::Marker::Up ? Qt::AscendingOrder
                                                                                     : Qt::DescendingOrder);
}

std::unique_ptr<GridContent> DBGrid::Content() const
{
    return std::make_unique<DBGridContent>(this);
}

void DBGrid::rebuild()
{
    m_fieldOf.assign(m_columns.size(), -1);
    m_rowNumber.assign(m_columns.size(), 0);
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_rowNumber[c] = m_columns[c].fieldName == kRowNumber;
    for (size_t c = 0; m_query && c < m_columns.size(); ++c)
        m_fieldOf[c] = m_query->FieldIndex(m_columns[c].fieldName);
    if (m_query && m_query->Sort().isEmpty()) {
        // A new statement: the markers go with the old order.
        for (GridColumn &c : m_columns)
            c.marker = GridColumn::Marker::None;
        horizontalHeader()->setSortIndicatorShown(false);
    }
    m_model->reset();
    recomputeFooter();
    if (m_query && m_query->RecordCount()) {
        // Fitted on the first rows of each statement; a requery or a sort only widens a column
        // whose new rows or total no longer fit, and leaves the widths the user set.
        const bool again = m_query->SQL() == m_fittedTo;
        m_fittedTo = m_query->SQL();
        // A long list's texts further down are measured once its first rows show: the pass over
        // every row took longer than the open itself.
        const bool longList = m_query->Paged();
        fitColumns(again, !longList);
        if (longList)
            QTimer::singleShot(0, this, [this, query = QPointer<Query>(m_query), sql = m_fittedTo] {
                if (query && m_query == query && query->Active() && query->SQL() == sql)
                    fitColumns(true);
            });
    }
    keepLoadedRow();
    followCurrent();
}

void DBGrid::keepLoadedRow()
{
    // A closed query is between two statements (a requery closes first): wait for the rows.
    if (m_loadedKey < 0 || !m_query || !m_query->Active())
        return;
    const int id = m_query->FieldIndex(QStringLiteral("ID"));
    for (int r = 0; id >= 0 && r < m_query->RecordCount(); ++r)
        if (!m_query->IsNull(r, id) && qint64(m_query->Number(r, id)) == m_loadedKey) {
            if (r != m_query->RecNo() - 1) {
                m_syncing = true; // the query moves, the grid follows below
                m_query->SetRecNo(r + 1);
                m_syncing = false;
            }
            return;
        }
    // Not listed any more (deleted, or hidden by a filter): nothing on screen is loaded.
    const qint64 gone = m_loadedKey;
    m_loadedKey = -1;
    emit LoadedRowGone(gone);
}

void DBGrid::keepSummedFields()
{
    // A long list then reads its totals' columns in the same pass as its keys.
    QStringList summed;
    for (const GridColumn &c : m_columns)
        if (c.footer == FooterKind::Sum)
            summed << SummedField(c);
    if (m_query)
        m_query->KeepFields(summed);
}

void DBGrid::loadCurrent()
{
    // A grid without row loading (a second grid on a shared query) keeps no loaded row, so
    // a requery never moves the shared query to a row of its own.
    if (!isSignalConnected(QMetaMethod::fromSignal(&DBGrid::CellClick)))
        return;
    m_loadedKey = m_query ? m_query->CurrentKey() : -1;
    emit CellClick();
}

void DBGrid::recomputeFooter()
{
    m_footerCells.assign(m_columns.size(), QString());
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const GridColumn &col = m_columns[c];
        if (col.footer == FooterKind::Text) {
            m_footerCells[c] = col.footerText;
        } else if (col.footer == FooterKind::Sum) {
            const int field = col.footerField.isEmpty() || !m_query ? m_fieldOf[c] : m_query->FieldIndex(col.footerField);
            m_footerCells[c] = FormatFloat(col.footerFormat, field >= 0 ? m_query->Sum(field) : 0.0);
        }
    }
    m_footer->update();
}

void DBGrid::followCurrent()
{
    if (m_syncing)
        return;
    // The query's own row, not the signal's: a requery may have moved it to the loaded row.
    const int row = m_query ? m_query->RecNo() - 1 : -1;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex index = m_model->index(row, std::max(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clear();
    }
    m_model->currentMoved();
    m_syncing = false;
}

QString DBGrid::ShownTitle(int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return QString();
    const GridColumn &col = m_columns[size_t(column)];
    const QString title = col.title.isEmpty() ? col.fieldName : col.title;
    if (!m_twoLineTitles || title.size() < 3 || title.contains(u'\n'))
        return title;
    const int half = int(title.size() + 1) / 2;
    return title.left(half) + u'\n' + title.mid(half);
}

int DBGrid::titleWidth(int column) const
{
    const GridColumn &col = m_columns[size_t(column)];
    // Room for the sort marker beside a title that can sort.
    const bool sorts = !col.fieldName.isEmpty() && col.fieldName != kRowNumber;
    int widest = 0;
    for (const QString &line : ShownTitle(column).split(u'\n'))
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    return widest + (sorts ? 18 : 12);
}

int DBGrid::naturalWidth(int column) const
{
    // A title is never cut, not even under a width the screen sets.
    return std::max(m_content[size_t(column)], titleWidth(column));
}

bool DBGrid::shown(int column) const
{
    return m_columns[size_t(column)].visible && !m_aside.contains(column);
}

void DBGrid::SetNarrowOrder(const QStringList &fieldNames)
{
    m_narrowOrder = fieldNames;
    shareWidth();
}

void DBGrid::KeepWhole(const QStringList &fieldNames)
{
    m_whole = fieldNames;
    shareWidth();
}

QStringList DBGrid::ColumnsAside() const
{
    QStringList out; // in the order they stepped aside
    for (const QString &field : m_narrowOrder)
        if (m_aside.contains(ColumnIndex(field)))
            out << field;
    return out;
}

void DBGrid::fitColumns(bool growOnly, bool wholeColumns)
{
    // Widths from the first rows and the totals; measuring every row of a long list is slow.
    // Texts (lot numbers, names) grow further down a long list: theirs are measured on the
    // widest few of the whole column, which the query finds without holding them.
    const QFontMetrics fm(font());
    const int sample = m_query ? std::min(m_query->RecordCount(), 50) : 0;
    if (!growOnly)
        m_userWidths.clear();
    m_content.resize(m_columns.size(), 0);
    std::map<int, QStringList> widest; // by column, asked of the query at once: one pass for all
    if (wholeColumns && m_query) {
        std::vector<int> columns, fields;
        for (int c = 0; c < int(m_columns.size()); ++c) {
            const int field = size_t(c) < m_fieldOf.size() ? m_fieldOf[size_t(c)] : -1;
            if (m_columns[size_t(c)].width == 0 && !(growOnly && m_userWidths.contains(c)) && field >= 0 &&
                m_query->Kind(field) == FieldKind::Text && m_columns[size_t(c)].displayFormat.isEmpty()) {
                columns.push_back(c);
                fields.push_back(field);
            }
        }
        const std::vector<QStringList> texts = m_query->WidestTexts(fields);
        for (size_t i = 0; i < columns.size(); ++i)
            widest[columns[i]] = texts[i];
    }
    for (int c = 0; c < int(m_columns.size()); ++c) {
        const GridColumn &col = m_columns[size_t(c)];
        if (col.width > 0) {
            // A record number is never cut: the last row's is the widest.
            const bool rowNumber = size_t(c) < m_rowNumber.size() && m_rowNumber[size_t(c)] && m_query;
            m_content[size_t(c)] =
                rowNumber ? std::max(col.width, fm.horizontalAdvance(QString::number(m_query->RecordCount())) + 12) : col.width;
            continue;
        }
        if (growOnly && m_userWidths.contains(c))
            continue;
        int w = 0;
        for (int r = 0; r < sample; ++r)
            w = std::max(w, fm.horizontalAdvance(CellText(r, c)) + 12);
        for (const QString &text : widest[c])
            w = std::max(w, fm.horizontalAdvance(text) + 12);
        w = std::min(std::max(w, fm.horizontalAdvance(FooterCellText(c)) + 12), 300);
        m_content[size_t(c)] = growOnly ? std::max(m_content[size_t(c)], w) : w;
    }
    shareWidth();
}

// The columns share the grid's width: when their widths add up to more, the text columns give
// up what they need beyond their titles, in proportion (their texts are elided, whole in the
// tooltip). Numbers, dates, set widths and widths the user chose stay. When even that is too
// wide, the titles go on two lines, and then the screen's narrow-order columns step aside.
void DBGrid::shareWidth()
{
    if (m_content.size() != m_columns.size())
        return;
    const int n = int(m_columns.size());
    auto shrinks = [this](int c) {
        const int field = m_fieldOf.size() > size_t(c) ? m_fieldOf[size_t(c)] : -1;
        return m_columns[size_t(c)].width == 0 && !m_userWidths.contains(c) && m_query && field >= 0 &&
               m_query->Kind(field) == FieldKind::Text && !m_whole.contains(m_columns[size_t(c)].fieldName);
    };
    auto width = [this](int c) { return m_userWidths.contains(c) ? columnWidth(c) : naturalWidth(c); };
    // The least the shown columns take: texts down to their titles, everything else whole.
    auto least = [&] {
        int sum = 0;
        for (int c = 0; c < n; ++c)
            if (shown(c))
                sum += shrinks(c) ? titleWidth(c) : width(c);
        return sum;
    };
    const int room = viewport()->width();
    const bool twoLines = m_twoLineTitles;
    m_twoLineTitles = false;
    m_aside.clear();
    if (least() > room)
        m_twoLineTitles = true;
    for (const QString &field : m_narrowOrder) {
        if (least() <= room)
            break;
        const int c = ColumnIndex(field);
        if (c >= 0 && m_columns[size_t(c)].visible && !m_userWidths.contains(c))
            m_aside.insert(c);
    }

    int needed = 0;
    int slack = 0;
    for (int c = 0; c < n; ++c) {
        if (!shown(c))
            continue;
        needed += width(c);
        if (shrinks(c))
            slack += naturalWidth(c) - titleWidth(c);
    }
    const int excess = std::min(std::max(0, needed - room), slack);
    m_sharedWidth = room;
    m_fitting = true;
    int total = 0, last = -1;
    for (int c = 0; c < n; ++c) {
        if (isColumnHidden(c) == shown(c))
            setColumnHidden(c, !shown(c));
        if (m_userWidths.contains(c)) {
            total += shown(c) ? columnWidth(c) : 0;
            continue;
        }
        int w = naturalWidth(c);
        // Rounded up: a pixel too wide scrolls the list by a whole column.
        if (excess > 0 && shrinks(c))
            w -= int((qint64(excess) * (w - titleWidth(c)) + slack - 1) / slack);
        if (!shown(c))
            continue;
        setColumnWidth(c, w);
        total += w;
        if (last < 0 || horizontalHeader()->visualIndex(c) > horizontalHeader()->visualIndex(last))
            last = c;
    }
    // Room to spare goes to the last column, so the rows reach the grid's edge.
    if (last >= 0 && total < room)
        setColumnWidth(last, columnWidth(last) + room - total);
    m_fitting = false;
    const QStringList aside = ColumnsAside();
    m_asideNotice = aside.isEmpty() ? QString() : QStringLiteral("窗口较窄，未显示的列：") + aside.join(QStringLiteral("、"));
    if (twoLines != m_twoLineTitles && n > 0) {
        // The header takes the height of its titles again.
        emit m_model->headerDataChanged(Qt::Horizontal, 0, n - 1);
        updateGeometries();
    }
}

QString DBGrid::CellToolTip(int row, int column) const
{
    const QString text = CellText(row, column);
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    return fontMetrics().horizontalAdvance(text) > columnWidth(column) - margins ? text : QString();
}

bool DBGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = index.isValid() ? CellToolTip(index.row(), index.column()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    return QTableView::viewportEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    m_pressing = true;
    QTableView::mousePressEvent(event);
    m_pressing = false;
    // Any press loads, also on the row already current or on an empty list.
    loadCurrent();
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        loadCurrent();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex DBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Rows are selected whole: Home and End go to the first and last row, not column.
    if (cursorAction == MoveHome || cursorAction == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(cursorAction, modifiers);
}

void DBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateGeometries();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx)
        m_footer->update();
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // A vertical scroll bar that comes or goes changes the room the columns share.
    if (!m_fitting && m_sharedWidth >= 0 && viewport()->width() != m_sharedWidth)
        shareWidth();
    const int footerHeight = FooterVisible() ? verticalHeader()->defaultSectionSize() + 2 : 0;
    const QMargins m = viewportMargins();
    if (m.bottom() != footerHeight)
        setViewportMargins(m.left(), m.top(), m.right(), footerHeight);
    if (FooterVisible()) {
        const QRect vp = viewport()->geometry();
        m_footer->setGeometry(frameWidth(), vp.bottom() + 1, vp.right() + 1 - frameWidth(), footerHeight);
        m_footer->raise();
    }
}

void ForgetWhenGone(DBGrid *grid, qint64 &key)
{
    // Only the row this grid loaded: the key may have come from elsewhere since.
    QObject::connect(grid, &DBGrid::LoadedRowGone, grid, [&key](qint64 gone) {
        if (key == gone)
            key = -1;
    });
}

void ForgetWhenGone(DBGrid *grid, QString &key)
{
    QObject::connect(grid, &DBGrid::LoadedRowGone, grid, [&key](qint64 gone) {
        if (key == QString::number(gone))
            key.clear();
    });
}
