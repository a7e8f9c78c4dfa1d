// The container's details view: a table over the container's own record
// array (no copy of the rows), with uniform row heights, so that a hundred
// thousand rows show and scroll at once. Selection is the records'
// emphasis, painted by the model; clicks and keys go to the window
// services, which report every change to the container's owner.
//
// Columns are sized from what they can hold, never from the rows that
// happen to come first: a date or time column from the widest date or time
// the format gives, a number column from the largest number the container
// has been given, a string column from the longest texts it keeps (see
// ColumnExtent). Dates, times, numbers and marks always show whole; the
// name columns share what is left of the view's width, so both halves stay
// in view, and a name wider than its column is cut in its middle, whole in
// its tool tip. A column the user widened or narrowed by its header divider
// keeps that width for as long as the column exists (rescans of the view
// included); a double click on the divider gives it back to the layout.
#include "QtContainerView.h"

#include "../WinContainer.h"
#include "../win/Container.h"
#include "../win/Input.h"
#include "../win/Presentation.h"
#include "QtRowColours.h"
#include "QtWidgetHandles.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTime>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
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

QString dateText(const QDate& date) { return date.toString(dateFormat()); }
QString timeText(const QTime& time) { return time.toString("HH:mm:ss"); }

Qt::Alignment alignmentOf(ULONG flags)
{
    Qt::Alignment alignment =
        (flags & CFA_RIGHT) ? Qt::AlignRight : (flags & CFA_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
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
        return shown.isValid() ? dateText(shown) : QString();
    }
    if (field.flData & CFA_TIME) {
        CTIME time;
        std::memcpy(&time, base, sizeof time);
        QTime shown(time.hours, time.minutes, time.seconds);
        return shown.isValid() ? timeText(shown) : QString();
    }
    return QString();
}

// The room a cell leaves its text: the style keeps this much free on either side.
int textMargin(const QWidget* widget)
{
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

// A text as it fits `width`: whole, or cut in its middle.
QString fittedText(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width) return text;
    return metrics.elidedText(text, Qt::ElideMiddle, std::max(width, 0));
}

// A tool tip wider than `width` in lines that each fit, so that a long name
// is read whole: a line breaks after a separator, blank, '_', '-' or '.'
// where one falls in its last quarter, else where it is full. Nothing is
// left out; the lines together are the text.
QString wrappedToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    QString lines;
    QString line;
    for (QChar c : text) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            qsizetype cut = line.size();
            for (qsizetype i = line.size() - 1; i >= line.size() * 3 / 4 && i > 0; --i) {
                if (QStringView(u"\\/ _-.").contains(line[i])) {
                    cut = i + 1;
                    break;
                }
            }
            lines += line.left(cut) + u'\n';
            line = line.mid(cut);
        }
        line += c;
    }
    return lines + line;
}

// The widest a tool tip may be on the screen that shows `widget`.
int toolTipWidth(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    return std::max(200, screenWidth * 9 / 10);
}

// Numbers, dates and times are measured with every digit the font's widest,
// so the width holds any value of as many digits.
QChar widestDigit(const QFontMetrics& metrics)
{
    QChar widest = u'0';
    for (QChar digit = u'1'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest)) widest = digit;
    return widest;
}

QString withDigit(QString text, QChar digit)
{
    for (QChar& c : text)
        if (c.isDigit()) c = digit;
    return text;
}

int widestDate(const QFontMetrics& metrics, QChar digit)
{
    // Every day of a leap year: each month name and each day's digit count.
    int widest = 0;
    for (QDate day(2000, 1, 1); day.year() == 2000; day = day.addDays(1))
        widest = std::max(widest, metrics.horizontalAdvance(withDigit(dateText(day), digit)));
    return widest;
}

int widestTime(const QFontMetrics& metrics, QChar digit)
{
    return metrics.horizontalAdvance(withDigit(timeText(QTime(23, 59, 59)), digit));
}

int digitCount(ULONGLONG value)
{
    int digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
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
            if (d->flWindowAttr & CA_KINDCOLOURS) {
                QColor kind = rowKindColour(record->flRecordAttr, QApplication::palette());
                if (kind.isValid()) return kind;
            }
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
        if (role == Qt::DisplayRole)
            return field.pTitleData ? QString::fromUtf8(static_cast<const char*>(field.pTitleData)) : QString();
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignmentOf(field.flTitle) | Qt::AlignVCenter);
        return {};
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

// Draws a cell's text as it fits its column: a text too wide is cut in its
// middle here, so that the style never cuts it elsewhere.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if ((option->features & QStyleOptionViewItem::HasDisplay) && option->rect.width() > 0)
            option->text =
                fittedText(option->text, option->fontMetrics, option->rect.width() - 2 * textMargin(option->widget));
    }
};

class ContainerView : public QTableView {
public:
    explicit ContainerView(HWND hwnd, QWidget* parent) : QTableView(parent), hwnd_(hwnd), model_(hwnd), delegate_(this)
    {
        setModel(&model_);
        setItemDelegate(&delegate_);
        setSelectionMode(QAbstractItemView::NoSelection);
        setShowGrid(false);
        setWordWrap(false);
        setTextElideMode(Qt::ElideMiddle);
        setTabKeyNavigation(false);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        QHeaderView* header = horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setHighlightSections(false);
        // A double click on a divider gives the column back to the layout,
        // instead of fitting it to the rows that are on screen.
        disconnect(header, &QHeaderView::sectionHandleDoubleClicked, this, &QTableView::resizeColumnToContents);
        connect(header, &QHeaderView::sectionHandleDoubleClicked, this,
                [this](int column) { forgetUserWidth(column); });
        connect(header, &QHeaderView::sectionResized, this,
                [this](int column, int, int width) { columnDragged(column, width); });
        header->viewport()->installEventFilter(this);
        fitRowHeight();
    }

    ContainerModel& containerModel() { return model_; }

    // The view's cursor back on the cursored row after its rows were shown
    // anew, and that row in view; nothing when it is not shown.
    void followCursoredRow()
    {
        const int row = cursoredRow();
        if (row < 0) return;
        const QModelIndex index = model_.index(row, 0);
        showCursorAt(index);
        scrollTo(index);
    }

    void fitRowHeight() { verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4); }

    // Pixels scrolled down, and scrolling by pixels; the bar counts whole
    // rows of one height when the view scrolls by rows.
    int scrolledDown() const { return verticalScrollBar()->value() * pixelsPerStep(); }
    void scrollDown(int pixels)
    {
        updateGeometries();  // rows just inserted: the bar's range follows them first
        verticalScrollBar()->setValue(verticalScrollBar()->value() + pixels / pixelsPerStep());
    }

    // What each column needs to show its title and any cell whole: the
    // format's widest date or time, or what the container found its shown
    // cells to hold (no row is read here); then the layout.
    void fitColumns()
    {
        win::ContainerData* d = model_.data();
        int count = model_.columnCount(QModelIndex());
        needed_.assign(static_cast<size_t>(count), 0);
        floors_.assign(static_cast<size_t>(count), 0);
        wide_.assign(static_cast<size_t>(count), false);
        if (!d) return;
        QFontMetrics metrics(font());
        measureFormats(metrics);
        int padding = metrics.averageCharWidth() * 2;
        int margins = 2 * textMargin(this);
        // A name column cut to its narrowest still shows "abc…xyz".
        int fewCharacters = metrics.horizontalAdvance(QStringLiteral("abc\u2026xyz")) + margins + padding;
        for (int i = 0; i < count; ++i) {
            auto at = static_cast<size_t>(i);
            int title = horizontalHeader()->sectionSizeHint(i) + padding;
            needed_[at] = std::max(title, contentWidth(*d, at, metrics) + margins + padding);
            // Measured in characters: in a proportional font two wide marks
            // can be as wide as a short title.
            wide_[at] = (d->columns[at]->flData & CFA_STRING) && longestCharacters(*d, at) >= WIDE_CHARACTERS;
            floors_[at] = std::min(needed_[at], std::max(title, fewCharacters));
        }
        for (auto kept = userWidths_.begin(); kept != userWidths_.end();)
            kept = std::count(d->columns.begin(), d->columns.end(), kept->first) ? std::next(kept)
                                                                                 : userWidths_.erase(kept);
        shareWidth();
    }

    // Every column but the names takes what it needs (or what the user gave
    // it, never less than it needs); the name columns share the rest: each
    // its need and an equal part of what is left over, or, when the names
    // do not all fit, the narrower needs met first and the rest shared
    // equally, no column below its floor.
    void shareWidth()
    {
        size_t count = needed_.size();
        if (count == 0 || sizing_ || static_cast<int>(count) != model_.columnCount(QModelIndex())) return;
        std::vector<int> widths(count, 0);
        std::vector<size_t> sharing;
        int left = viewport()->width();
        for (size_t i = 0; i < count; ++i) {
            if (const int* user = userWidth(i))
                widths[i] = wide_[i] ? *user : std::max(*user, needed_[i]);
            else if (!wide_[i])
                widths[i] = needed_[i];
            else {
                sharing.push_back(i);
                continue;
            }
            left -= widths[i];
        }
        shareAmong(sharing, left, widths);
        sizing_ = true;
        for (size_t i = 0; i < count; ++i)
            if (columnWidth(static_cast<int>(i)) != widths[i]) setColumnWidth(static_cast<int>(i), widths[i]);
        sizing_ = false;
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

    // A cell's text as drawn, and its tool tip: the whole text when it is cut.
    QString shownText(const QModelIndex& index) const
    {
        QString whole = model_.data(index, Qt::DisplayRole).toString();
        return fittedText(whole, QFontMetrics(font()), columnWidth(index.column()) - 2 * textMargin(this));
    }

    // The owner's line about the cell (CN_QUERYTIP) first, then the whole
    // text where the cell cuts it.
    QString toolTip(const QModelIndex& index) const
    {
        QString whole = model_.data(index, Qt::DisplayRole).toString();
        QString cut = shownText(index) == whole ? QString() : whole;
        QString own = QString::fromStdString(win::input::containerOwnerTip(hwnd_, index.row(), index.column()));
        if (own.isEmpty()) return cut;
        return cut.isEmpty() ? own : own + u'\n' + cut;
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

    bool viewportEvent(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
        auto* help = static_cast<QHelpEvent*>(event);
        QModelIndex index = indexAt(help->pos());
        QString text = index.isValid() ? toolTip(index) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(),
                               wrappedToWidth(text, QFontMetrics(QToolTip::font()), toolTipWidth(this)),
                               viewport(), visualRect(index));
        return true;
    }

    // Only a divider dragged with the mouse sets a user's width.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == horizontalHeader()->viewport()) {
            if (event->type() == QEvent::MouseButtonPress) dragging_ = true;
            if (event->type() == QEvent::MouseButtonRelease) dragging_ = false;
        }
        return QTableView::eventFilter(watched, event);
    }

    int sizeHintForColumn(int column) const override
    {
        return column >= 0 && static_cast<size_t>(column) < needed_.size() ? needed_[static_cast<size_t>(column)] : 0;
    }

    // A click toggles its row; with Shift it selects the range from the
    // cursored row; the right button asks for the row's pop-up menu.
    void mousePressEvent(QMouseEvent* event) override
    {
        setFocus(Qt::MouseFocusReason);
        QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid()) return;
        if (event->button() == Qt::RightButton) {
            askForMenu(index, viewport()->mapTo(this, event->position().toPoint()));
            return;
        }
        if (event->button() != Qt::LeftButton) return;
        if (event->modifiers() & Qt::ShiftModifier) {
            // The range starts at the cursored row, so the view's cursor follows after it.
            win::input::containerRangeSelected(hwnd_, index.row());
            showCursorAt(index);
            return;
        }
        showCursorAt(index);
        win::input::containerRowClicked(hwnd_, index.row());
    }

    // A double click is a second click, and then the row is entered.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        mousePressEvent(event);
        QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier))
            win::input::containerRowEntered(hwnd_, index.row(), false);
    }
    void mouseMoveEvent(QMouseEvent*) override {}
    // The right button and the Menu key are taken as they come in.
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
            if (currentIndex().isValid()) win::input::containerRowToggled(hwnd_, currentIndex().row());
            return;
        }
        if (event->key() == Qt::Key_Menu) {
            menuForCursoredRow();
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            if (const int row = cursoredRow(); row >= 0) win::input::containerRowEntered(hwnd_, row, true);
            return;
        }
        if ((event->modifiers() & Qt::ShiftModifier) && selectsRange(event->key())) {
            QModelIndex next = moveCursor(cursorActionOf(event->key()), Qt::NoModifier);
            if (next.isValid()) {
                win::input::containerRangeSelected(hwnd_, next.row());
                showCursorAt(next);
                scrollTo(next);
            }
            return;
        }
        QTableView::keyPressEvent(event);
    }

    // Home and End go to the first and the last row, with Ctrl or without,
    // also before any row is current (a table would go to its first cell).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        int rows = model_.rowCount(QModelIndex());
        if ((action == MoveHome || action == MoveEnd) && rows > 0)
            return model_.index(action == MoveHome ? 0 : rows - 1, std::max(currentIndex().column(), 0));
        return QTableView::moveCursor(action, modifiers);
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTableView::currentChanged(current, previous);
        if (!clicking_ && current.isValid() && current.row() != previous.row())
            win::input::containerCursorMoved(hwnd_, current.row());
    }

private:
    static constexpr int WIDE_CHARACTERS = 4;

    static bool selectsRange(int key)
    {
        return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
               key == Qt::Key_Home || key == Qt::Key_End;
    }

    static CursorAction cursorActionOf(int key)
    {
        switch (key) {
        case Qt::Key_Up:
            return MoveUp;
        case Qt::Key_PageUp:
            return MovePageUp;
        case Qt::Key_PageDown:
            return MovePageDown;
        case Qt::Key_Home:
            return MoveHome;
        case Qt::Key_End:
            return MoveEnd;
        default:
            return MoveDown;
        }
    }

    // The view's cursor moves without a report of its own: the input
    // that moved it reports the row.
    void showCursorAt(const QModelIndex& index)
    {
        clicking_ = true;
        setCurrentIndex(index);
        clicking_ = false;
    }

    // `at` in the view's own pixels; the container's coordinates count up
    // from its bottom edge.
    void askForMenu(const QModelIndex& index, QPoint at)
    {
        showCursorAt(index);
        win::input::containerRowMenu(hwnd_, index.row(), index.column(), at.x(), height() - 1 - at.y());
    }

    // The shown row of the container's cursored record; -1 for none.
    int cursoredRow()
    {
        win::ContainerData* d = model_.data();
        if (!d || !d->cursored || !win::headerOf(d->cursored)->shown) return -1;
        const int row = static_cast<int>(win::headerOf(d->cursored)->shownIndex);
        return row < model_.rowCount(QModelIndex()) ? row : -1;
    }

    // The Menu key: the cursored row's menu, at the left of its cell, under the row.
    void menuForCursoredRow()
    {
        const int row = cursoredRow();
        if (row < 0) return;
        QModelIndex index = model_.index(row, std::max(currentIndex().column(), 0));
        scrollTo(index);
        QRect cell = visualRect(index);
        askForMenu(index, viewport()->mapTo(this, cell.bottomLeft()));
    }

    int pixelsPerStep() const
    {
        return verticalScrollMode() == QAbstractItemView::ScrollPerItem
                   ? std::max(1, verticalHeader()->defaultSectionSize())
                   : 1;
    }

    void measureFormats(const QFontMetrics& metrics)
    {
        if (measuredFor_ && *measuredFor_ == font()) return;
        measuredFor_ = font();
        digit_ = widestDigit(metrics);
        dateWidth_ = widestDate(metrics, digit_);
        timeWidth_ = widestTime(metrics, digit_);
    }

    // The widest cell a column can have, without the margins.
    int contentWidth(const win::ContainerData& d, size_t column, const QFontMetrics& metrics) const
    {
        const FIELDINFO& field = *d.columns[column];
        const win::ColumnExtent& extent = d.extents[column];
        if (field.flData & CFA_STRING) {
            int widest = 0;
            for (const std::string& text : extent.longest)
                widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
            return widest;
        }
        if (field.flData & (CFA_ULONG | CFA_ULONGLONG))
            return metrics.horizontalAdvance(QString(digitCount(extent.largest), digit_));
        if (field.flData & CFA_DATE) return dateWidth_;
        if (field.flData & CFA_TIME) return timeWidth_;
        return 0;
    }

    // The most characters of a string column's title and longest texts.
    static int longestCharacters(const win::ContainerData& d, size_t column)
    {
        const FIELDINFO& field = *d.columns[column];
        auto title = static_cast<const char*>(field.pTitleData);
        qsizetype longest = title ? QString::fromUtf8(title).size() : 0;
        for (const std::string& text : d.extents[column].longest)
            longest = std::max(longest, QString::fromStdString(text).size());
        return static_cast<int>(longest);
    }

    void shareAmong(const std::vector<size_t>& sharing, int left, std::vector<int>& widths) const
    {
        if (sharing.empty()) return;
        int count = static_cast<int>(sharing.size());
        int wanted = 0;
        for (size_t i : sharing) wanted += needed_[i];
        if (wanted <= left) {
            int spare = left - wanted;
            for (int k = 0; k < count; ++k)
                widths[sharing[static_cast<size_t>(k)]] =
                    needed_[sharing[static_cast<size_t>(k)]] + spare / count + (k < spare % count ? 1 : 0);
            return;
        }
        std::vector<size_t> order = sharing;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return needed_[a] < needed_[b]; });
        for (int k = 0; k < count; ++k) {
            size_t i = order[static_cast<size_t>(k)];
            widths[i] = std::max(std::min(needed_[i], left / (count - k)), floors_[i]);
            left -= widths[i];
        }
    }

    PFIELDINFO fieldOf(size_t column) const
    {
        win::ContainerData* d = model_.data();
        return d && column < d->columns.size() ? d->columns[column] : nullptr;
    }

    const int* userWidth(size_t column) const
    {
        auto kept = userWidths_.find(fieldOf(column));
        return kept == userWidths_.end() ? nullptr : &kept->second;
    }

    void columnDragged(int column, int width)
    {
        auto at = static_cast<size_t>(column);
        if (sizing_ || !dragging_ || column < 0 || at >= needed_.size() || !fieldOf(at)) return;
        userWidths_[fieldOf(at)] = wide_[at] ? width : std::max(width, needed_[at]);
        shareWidth();
    }

    void forgetUserWidth(int column)
    {
        if (column >= 0) userWidths_.erase(fieldOf(static_cast<size_t>(column)));
        shareWidth();
    }

    HWND hwnd_;
    ContainerModel model_;
    CellDelegate delegate_;
    bool clicking_ = false;
    std::vector<int> needed_;  // per column: its title and widest cell, padding included
    std::vector<int> floors_;  // per column: the least a name column is cut to
    std::vector<bool> wide_;   // per column: a name column, which shares the width left
    // Widths the user set by dragging a divider, by column; they go with
    // their column and outlive refreshes of the rows.
    std::map<const FIELDINFO*, int> userWidths_;
    bool sizing_ = false;    // the layout is setting widths
    bool dragging_ = false;  // a mouse button is down on the header
    std::optional<QFont> measuredFor_;
    QChar digit_ = u'0';
    int dateWidth_ = 0;
    int timeWidth_ = 0;
};

ContainerView* viewOf(win::WindowRecord& record)
{
    return dynamic_cast<ContainerView*>(static_cast<QWidget*>(record.widget));
}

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

std::string containerShownCellText(win::WindowRecord& record, int row, int column)
{
    ContainerView* view = viewOf(record);
    return view ? view->shownText(view->containerModel().index(row, column)).toStdString() : std::string();
}

std::string containerCellToolTip(win::WindowRecord& record, int row, int column)
{
    ContainerView* view = viewOf(record);
    return view ? view->toolTip(view->containerModel().index(row, column)).toStdString() : std::string();
}

std::vector<std::string> toolTipLines(const std::string& text, int width)
{
    std::vector<std::string> lines;
    for (const QString& line :
         wrappedToWidth(QString::fromStdString(text), QFontMetrics(QToolTip::font()), width).split(u'\n'))
        lines.push_back(line.toStdString());
    return lines;
}

int toolTipLineWidth(const std::string& line)
{
    return QFontMetrics(QToolTip::font()).horizontalAdvance(QString::fromStdString(line));
}

void containerRowsChanged(win::WindowRecord& record)
{
    if (ContainerView* view = viewOf(record)) {
        view->containerModel().refresh();
        view->fitColumns();
    }
}

void containerRowsFiltered(win::WindowRecord& record)
{
    if (ContainerView* view = viewOf(record)) {
        view->containerModel().refresh();
        view->followCursoredRow();
    }
}

LONG containerScrolledDown(win::WindowRecord& record)
{
    ContainerView* view = viewOf(record);
    return view ? view->scrolledDown() : 0;
}

LONG containerViewHeight(win::WindowRecord& record)
{
    ContainerView* view = viewOf(record);
    return view ? view->viewport()->height() : 0;
}

void containerScrollDown(win::WindowRecord& record, LONG pixels)
{
    if (ContainerView* view = viewOf(record)) view->scrollDown(static_cast<int>(pixels));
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
