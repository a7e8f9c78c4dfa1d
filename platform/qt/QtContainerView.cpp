// The container's details view: a table over the container's own record
// array (no copy of the rows), with uniform row heights, so that a hundred
// thousand rows show and scroll at once. Selection is the records'
// emphasis, painted by the model; clicks and keys go to the window
// services, which report every change to the container's owner.
#include "QtContainerView.h"

#include "../WinContainer.h"
#include "../win/Container.h"
#include "../win/Input.h"
#include "../win/Presentation.h"
#include "QtWidgetHandles.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QTableView>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <vector>

namespace present {

namespace {

// Dates in the locale's short form, always with the full year.
QString dateFormat()
{
    static QString format = [] {
        QString f = QLocale().dateFormat(QLocale::ShortFormat);
        if (!f.contains("yyyy")) f.replace("yy", "yyyy");
        return f;
    }();
    return format;
}

Qt::Alignment alignmentOf(ULONG flags)
{
    Qt::Alignment alignment = (flags & CFA_RIGHT) ? Qt::AlignRight : (flags & CFA_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    alignment |= (flags & CFA_VCENTER) ? Qt::AlignVCenter : (flags & CFA_BOTTOM) ? Qt::AlignBottom : Qt::AlignVCenter;
    return alignment;
}

QString cellText(PRECORDCORE record, const FIELDINFO& field)
{
    const char* base = reinterpret_cast<const char*>(record) + field.offStruct;
    if (field.flData & CFA_STRING) {
        const char* text;
        std::memcpy(&text, base, sizeof text);
        return text ? QString::fromUtf8(text) : QString();
    }
    if (field.flData & CFA_ULONGLONG) {
        ULONGLONG value;
        std::memcpy(&value, base, sizeof value);
        return QString::number(value);
    }
    if (field.flData & CFA_ULONG) {
        ULONG value;
        std::memcpy(&value, base, sizeof value);
        return QString::number(value);
    }
    if (field.flData & CFA_DATE) {
        CDATE date;
        std::memcpy(&date, base, sizeof date);
        QDate shown(date.year, date.month, date.day);
        return shown.isValid() ? shown.toString(dateFormat()) : QString();
    }
    if (field.flData & CFA_TIME) {
        CTIME time;
        std::memcpy(&time, base, sizeof time);
        QTime shown(time.hours, time.minutes, time.seconds);
        return shown.isValid() ? shown.toString("HH:mm:ss") : QString();
    }
    return QString();
}

class ContainerModel : public QAbstractTableModel {
public:
    explicit ContainerModel(HWND hwnd) : hwnd_(hwnd) {}

    win::ContainerData* data() const
    {
        win::WindowRecord* record = win::findWindow(hwnd_);
        return record ? win::containerOf(*record) : nullptr;
    }

    int rowCount(const QModelIndex& parent) const override
    {
        win::ContainerData* d = data();
        return parent.isValid() || !d ? 0 : static_cast<int>(d->shown.size());
    }

    int columnCount(const QModelIndex& parent) const override
    {
        win::ContainerData* d = data();
        return parent.isValid() || !d ? 0 : static_cast<int>(d->columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        win::ContainerData* d = data();
        if (!d || !index.isValid() || static_cast<size_t>(index.row()) >= d->shown.size() ||
            static_cast<size_t>(index.column()) >= d->columns.size())
            return {};
        PRECORDCORE record = d->shown[static_cast<size_t>(index.row())];
        if (!record) return {};  // removed since the last refresh: shows empty
        const FIELDINFO& field = *d->columns[static_cast<size_t>(index.column())];
        switch (role) {
        case Qt::DisplayRole:
            // The owner is asked first; when it drew the cell, the cell stays empty.
            if (win::input::containerOwnerDrawsCell(hwnd_, index.row(), index.column())) return {};
            return cellText(record, field);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignmentOf(field.flData));
        case Qt::BackgroundRole:
            if (record->flRecordAttr & CRA_SELECTED) return QApplication::palette().brush(QPalette::Highlight);
            return {};
        case Qt::ForegroundRole:
            if (record->flRecordAttr & CRA_SELECTED) return QApplication::palette().brush(QPalette::HighlightedText);
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        win::ContainerData* d = data();
        if (!d || orientation != Qt::Horizontal || section < 0 || static_cast<size_t>(section) >= d->columns.size())
            return {};
        const FIELDINFO& field = *d->columns[static_cast<size_t>(section)];
        if (role == Qt::DisplayRole) return field.pTitleData ? QString::fromUtf8(static_cast<const char*>(field.pTitleData)) : QString();
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignmentOf(field.flTitle) | Qt::AlignVCenter);
        return {};
    }

    // The most characters a string column holds, over its title and up to
    // `samples` rows spread over the whole list.
    int longestText(int column, int samples) const
    {
        win::ContainerData* d = data();
        if (!d || column < 0 || static_cast<size_t>(column) >= d->columns.size()) return 0;
        const FIELDINFO& field = *d->columns[static_cast<size_t>(column)];
        int longest = field.pTitleData ? static_cast<int>(std::strlen(static_cast<const char*>(field.pTitleData))) : 0;
        if (!(field.flData & CFA_STRING) || d->shown.empty()) return longest;
        size_t step = std::max<size_t>(d->shown.size() / static_cast<size_t>(std::max(samples, 1)), 1);
        for (size_t row = 0; row < d->shown.size(); row += step) {
            if (!d->shown[row]) continue;
            const char* text;
            std::memcpy(&text, reinterpret_cast<const char*>(d->shown[row]) + field.offStruct, sizeof text);
            if (text) longest = std::max(longest, static_cast<int>(QString::fromUtf8(text).size()));
        }
        return longest;
    }

    bool isString(int column) const
    {
        win::ContainerData* d = data();
        return d && column >= 0 && static_cast<size_t>(column) < d->columns.size() &&
               (d->columns[static_cast<size_t>(column)]->flData & CFA_STRING);
    }

    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

    void rowChanged(int row)
    {
        int columns = columnCount(QModelIndex());
        if (row >= 0 && row < rowCount(QModelIndex()) && columns > 0)
            emit dataChanged(index(row, 0), index(row, columns - 1));
    }

private:
    HWND hwnd_;
};

class ContainerView : public QTableView {
public:
    explicit ContainerView(HWND hwnd, QWidget* parent) : QTableView(parent), hwnd_(hwnd), model_(hwnd)
    {
        setModel(&model_);
        setSelectionMode(QAbstractItemView::NoSelection);
        setShowGrid(false);
        setWordWrap(false);
        setTabKeyNavigation(false);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        horizontalHeader()->setResizeContentsPrecision(200);
        horizontalHeader()->setHighlightSections(false);
        fitRowHeight();
    }

    ContainerModel& containerModel() { return model_; }

    void fitRowHeight() { verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4); }

    // Each column takes what its title and its cells need; the width left
    // over goes in equal shares to the string columns that hold words (a
    // column of two-character marks keeps its width), so the columns fill
    // the view. Cells are measured over a sample of the rows (the header's
    // precision), never all of a hundred thousand.
    void fitColumns()
    {
        int count = model_.columnCount(QModelIndex());
        needed_.assign(static_cast<size_t>(count), 0);
        wide_.assign(static_cast<size_t>(count), false);
        int padding = QFontMetrics(font()).averageCharWidth() * 2;
        int samples = horizontalHeader()->resizeContentsPrecision();
        for (int i = 0; i < count; ++i) {
            needed_[static_cast<size_t>(i)] =
                std::max(sizeHintForColumn(i), horizontalHeader()->sectionSizeHint(i)) + padding;
            // Measured in characters: in a proportional font two wide marks
            // can be as wide as a short title.
            wide_[static_cast<size_t>(i)] = model_.isString(i) && model_.longestText(i, samples) >= WIDE_CHARACTERS;
        }
        shareWidth();
    }

    void shareWidth()
    {
        size_t count = needed_.size();
        if (count == 0 || sharing_ || static_cast<int>(count) != model_.columnCount(QModelIndex())) return;
        sharing_ = true;
        int spare = viewport()->width();
        for (int width : needed_) spare -= width;
        int shares = static_cast<int>(std::count(wide_.begin(), wide_.end(), true));
        int given = 0;
        for (size_t i = 0; i < count; ++i) {
            int width = needed_[i];
            if (spare > 0 && wide_[i]) {
                width += spare / shares + (given < spare % shares ? 1 : 0);
                ++given;
            }
            if (columnWidth(static_cast<int>(i)) != width) setColumnWidth(static_cast<int>(i), width);
        }
        sharing_ = false;
    }

    ShownColumns shownColumns() const
    {
        ShownColumns shown;
        QFontMetrics titles(horizontalHeader()->font());
        for (int i = 0; i < model_.columnCount(QModelIndex()); ++i) {
            shown.widths.push_back(columnWidth(i));
            shown.needed.push_back(static_cast<size_t>(i) < needed_.size() ? needed_[static_cast<size_t>(i)] : 0);
            shown.titleWidths.push_back(
                titles.horizontalAdvance(model_.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString()));
        }
        shown.viewportWidth = viewport()->width();
        return shown;
    }

protected:
    // A resize of the viewport lands here too (a scroll bar came or went).
    void resizeEvent(QResizeEvent* event) override
    {
        QTableView::resizeEvent(event);
        // Columns inserted before any refresh are taken in and measured
        // when the view gets its size, so an empty view's titles fill it too.
        int columns = model_.columnCount(QModelIndex());
        if (horizontalHeader()->count() != columns) model_.refresh();
        if (needed_.size() != static_cast<size_t>(columns))
            fitColumns();
        else
            shareWidth();
    }

    void changeEvent(QEvent* event) override
    {
        QTableView::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            fitRowHeight();
            fitColumns();
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        setFocus(Qt::MouseFocusReason);
        QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid() || event->button() != Qt::LeftButton) return;
        clicking_ = true;
        setCurrentIndex(index);
        clicking_ = false;
        win::input::containerRowClicked(hwnd_, index.row());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent*) override {}

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
            if (currentIndex().isValid()) win::input::containerRowToggled(hwnd_, currentIndex().row());
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTableView::currentChanged(current, previous);
        if (!clicking_ && current.isValid() && current.row() != previous.row())
            win::input::containerCursorMoved(hwnd_, current.row());
    }

private:
    static constexpr int WIDE_CHARACTERS = 4;

    HWND hwnd_;
    ContainerModel model_;
    bool clicking_ = false;
    std::vector<int> needed_;  // per column: its title and cells, padding included
    std::vector<bool> wide_;   // per column: takes a share of the spare width
    bool sharing_ = false;
};

ContainerView* viewOf(win::WindowRecord& record) { return dynamic_cast<ContainerView*>(static_cast<QWidget*>(record.widget)); }

}  // namespace

QWidget* createContainerView(win::WindowRecord& record, QWidget* parent)
{
    win::containerOf(record);
    return new ContainerView(record.hwnd, parent);
}

void containerFontChanged(win::WindowRecord& record)
{
    if (ContainerView* view = viewOf(record)) {
        view->fitRowHeight();
        view->fitColumns();
    }
}

void containerRowsChanged(win::WindowRecord& record)
{
    if (ContainerView* view = viewOf(record)) {
        view->containerModel().refresh();
        view->fitColumns();
    }
}

void containerRowChanged(win::WindowRecord& record, int row)
{
    if (ContainerView* view = viewOf(record)) view->containerModel().rowChanged(row);
}

ShownColumns shownColumns(win::WindowRecord& record)
{
    ContainerView* view = viewOf(record);
    return view ? view->shownColumns() : ShownColumns{};
}

void containerColumnsChanged(win::WindowRecord& record)
{
    ContainerView* view = viewOf(record);
    win::ContainerData* data = win::containerOf(record);
    if (!view || !data) return;
    view->horizontalHeader()->setVisible(data->flWindowAttr & CA_DETAILSVIEWTITLES);
    view->containerModel().refresh();
    view->fitColumns();
}

}  // namespace present
