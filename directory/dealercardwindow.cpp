/*
 * Shows one dealer card in a borderless tool window: ten caption and value rows, an introduction
 * and a logo. A tile press reads the card by slot through ShowSlot, and a list click hands over a
 * ready card through ShowCard; both then go through fill and present. The window is reused: 退出 and
 * Escape only hide it, so the next card fills the same window. The global pointer is cleared only
 * when this instance itself is destroyed.
 */
#include "directory/dealercardwindow.h"

#include "widgets/formparts.h"
#include "datalayer/jpegimage.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

// The one card window, created on demand by the directory screen and cleared by this class's
// destructor.
DealerCardWindow *g_dealerCardWindow = nullptr;

namespace {
const QString kIntroStart = QStringLiteral("简介：");
// One row per caption; fill and CardText both walk exactly these rows.
constexpr int kRows = 10;
constexpr int kRowHeight = 18;
} // namespace

DealerCardWindow::DealerCardWindow(QWidget *parent) : QWidget(parent)
{
    // A borderless card, hidden and shown again for every card.
    MakeToolWindow(this, "Form_TeaGG_kan", QStringLiteral("广告信息查看"), {321, 402},
                   {.titleBar = ToolWindowLook::TitleBar::None, .onTop = false, .fixedSize = true,
                    .destroyedWhenClosed = false});

    cardBox = FillWithGroupBox(this, "GroupBox1");
    logoLabel = new QLabel(cardBox);
    logoLabel->setObjectName(QStringLiteral("Image2"));
    logoLabel->setGeometry(12, 16, 297, 121);
    logoLabel->setScaledContents(true);
    logoLabel->setAccessibleName(QStringLiteral("经销商标志"));

    cardTable = new QTableWidget(kRows, 2, cardBox);
    cardTable->setTabKeyNavigation(false); // Tab leaves the card, which would walk its cells round
    cardTable->setObjectName(QStringLiteral("StringGrid1"));
    cardTable->setGeometry(12, 141, 297, kRows * kRowHeight + 4);
    cardTable->horizontalHeader()->hide();
    cardTable->verticalHeader()->hide();
    cardTable->verticalHeader()->setMinimumSectionSize(kRowHeight);
    cardTable->verticalHeader()->setDefaultSectionSize(kRowHeight);
    cardTable->setColumnWidth(0, 60);
    cardTable->setColumnWidth(1, 100);
    // The values keep at least their width and take what the grid has beyond it.
    cardTable->horizontalHeader()->setStretchLastSection(true);
    cardTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cardTable->setAccessibleName(QStringLiteral("广告信息"));
    // Both items of every row are created here, so fill and CardText can use item(r, ...) without
    // null checks.
    for (int r = 0; r < kRows; ++r) {
        cardTable->setItem(r, 0, new QTableWidgetItem(CardCaptions().at(r)));
        cardTable->setItem(r, 1, new QTableWidgetItem());
    }
    // A wider font than the old one must not cut the captions short.
    cardTable->resizeColumnToContents(0);
    // The caption column takes the width its contents need, but never less than the 60 pixels set
    // above.
    cardTable->setColumnWidth(0, qMax(60, cardTable->columnWidth(0)));

    introText = new QPlainTextEdit(kIntroStart, cardBox);
    introText->setObjectName(QStringLiteral("Memo1"));
    introText->setGeometry(12, 329, 297, 38);
    introText->setReadOnly(true);
    introText->setAccessibleName(QStringLiteral("简介"));

    copyButton = MakeButton(cardBox, "Button2", QStringLiteral("复制"), {152, 371, 75, 25});
    exitButton = MakeButton(cardBox, "Button1", QStringLiteral("退出"), {234, 371, 75, 25});
    connect(exitButton, &QPushButton::clicked, this, &DealerCardWindow::exitClicked);
    connect(copyButton, &QPushButton::clicked, this, &DealerCardWindow::copyClicked);
}

DealerCardWindow::~DealerCardWindow()
{
    if (g_dealerCardWindow == this)
        g_dealerCardWindow = nullptr;
}

void DealerCardWindow::ShowSlot(const QString &slot)
{
    m_slot = slot;
    // The card is read by slot through a named query of its own; when no card holds the slot, an
    // empty DealerCard blanks every row, the introduction and the logo.
    Query q(&g_dataModule->connection, QStringLiteral("CardOfSlot"));
    q.SetSQL(DealerSlotStatement(slot));
    q.Open();
    fill(q.IsEmpty() ? DealerCard{} : CurrentCard(q));
    present();
}

void DealerCardWindow::ShowCard(const DealerCard &card)
{
    m_slot.clear();
    fill(card);
    present();
}

void DealerCardWindow::fill(const DealerCard &card)
{
    // value(r) gives an empty text for rows past the end of the card's values, so a short list
    // clears the remaining rows instead of leaving the previous card's text.
    for (int r = 0; r < kRows; ++r)
        cardTable->item(r, 1)->setText(card.values.value(r));
    introText->setPlainText(card.intro);
    // A logo too large to decode is replaced by the program's img/vt_gg.jpg; any other failure
    // yields a null image and clears the label, so the last card's logo never lingers.
    JpegResult decoded = JpegResult::Broken;
    QImage logo = DecodeJpeg(card.logo, logoLabel->size(), &decoded);
    if (decoded == JpegResult::TooLarge)
        logo = LoadJpeg(ProgramPath(QStringLiteral("img/vt_gg.jpg")), logoLabel->size());
    if (logo.isNull())
        logoLabel->clear();
    else
        logoLabel->setPixmap(QPixmap::fromImage(logo));
}

void DealerCardWindow::present()
{
    // Centring only when the window is hidden keeps a card the user has moved where it is while
    // the next card replaces it.
    if (!isVisible()) {
        CentreOnScreen(this);
        show();
    }
    // Raised and activated every time, so a card lying behind other windows comes forward.
    raise();
    activateWindow();
}

QString DealerCardWindow::CardText() const
{
    // Caption and value are joined with no separator; the introduction comes last, after the 简介：
    // prefix.
    QStringList lines;
    for (int r = 0; r < kRows; ++r)
        lines << cardTable->item(r, 0)->text() + cardTable->item(r, 1)->text();
    lines << kIntroStart + introText->toPlainText();
    return lines.join('\n');
}

void DealerCardWindow::exitClicked()
{
    // Hiding rather than closing keeps the window and its global pointer for the next card.
    hide();
}

void DealerCardWindow::copyClicked()
{
    QApplication::clipboard()->setText(CardText());
}

void DealerCardWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        exitClicked(); // borderless: Escape is the keyboard's way out
        return;
    }
    QWidget::keyPressEvent(event);
}
