#pragma once
// The cashier's working screen: the navigation bar, the open visits of the
// women's section (left) and of the men's section (right) as icon lists,
// and the lower band with the entry fields, the settle fields and the
// account query. The function keys F1 to F10 work from every window of
// the program while no modal window is open.

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "data/section.h"
#include "ui/frmshell.h"

class QAction;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTimer;
class QToolButton;

class HotKeyHook;
class QHelpEvent;
class TFrmdoGoWomen;
class TFrmInfro;
class TFrmSum;
class TFrmSearchCard;

class TFrmMain : public TFrmShell {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Occupancy lists ------------------------------------------------------
    // Rebuild LVman / LVwomen from the open visits of the section, oldest
    // first. The selected visit stays selected while it is still open.
    void LoadMenList();
    void LoadWomenList();
    // Timer1's work: the women's list, then the men's.
    void refresh();

    // Each list item carries its sub-items under this role as a QStringList:
    // {0: libmoney as text, 1: tbl_lib.ID, 2: cardno}. The caption is
    // "￥" + libmoney as text + " 元".
    static constexpr int SubItemsRole = Qt::UserRole;
    struct Visit {
        QString caption;  // "￥25 元"
        QString total;    // sub-item 0
        QString id;       // sub-item 1, the visit's key
        QString plate;    // sub-item 2
        bool isValid() const { return !id.isEmpty(); }
    };
    static Visit visitOf(const QListWidgetItem *item);
    // The selected item of LIST, or an invalid Visit when none.
    static Visit selectedVisit(const QListWidget *list);
    // The visit that was selected when the list's popup menu opened; the
    // menu's actions act on it, whatever the refresh did since.
    Visit popupVisitMan;
    Visit popupVisitWomen;
    // The popup menu attached to each list: the section's menu while an
    // item is selected, none otherwise.
    QMenu *LVmanPopup = nullptr;
    QMenu *LVwomenPopup = nullptr;

    // The plate pictures 0..200 (drawn once per program run): ImageList1 in
    // the men's colours for LVman, ImageList2 in the women's for LVwomen.
    QList<QIcon> ImageList1;
    QList<QIcon> ImageList2;

    // Entry ---------------------------------------------------------------
    // Submits the section's entry field (men Edit4, women Edit3) in the
    // mode of its checked radio button; reloads the list, empties and
    // focuses the field; shows the entry's messages.
    void SubmitEntry(Section section);

    // The query password (first row of tbl_qx, "531864" when it is empty).
    QString ReadQueryPassword();

    // Resident dialogs (settlement, merge, bill detail, card list), made
    // once after the connection is open; made on first use where a caller
    // (a test) did not.
    void createResidentWindows();
    TFrmdoGoWomen *FrmdoGoWomen = nullptr;
    TFrmSum *FrmSum = nullptr;
    TFrmInfro *FrmInfro = nullptr;
    TFrmSearchCard *FrmSearchCard = nullptr;

    // Settle trigger of a section (men Edit1, women Edit2): hands the
    // plate's open visit to the settlement dialog.
    void Settle(Section section);
    // The bill tooltip of an icon, as shown.
    QString InfoTip(Section section, const Visit &visit) const;

    // The controls and state of one section, by reference to the members
    // above that carry their designer names.
    struct SectionSide {
        QListWidget *&list;
        QLineEdit *&entry;
        QRadioButton *&input;
        QRadioButton *&report;
        QPushButton *&submit;
        QLineEdit *&settle;
        QPushButton *&settleButton;
        QLabel *&image;
        QLabel *&title;
        QMenu *&menu;
        QMenu *&popup;
        Visit &popupVisit;
        QList<QIcon> &pictures;
    };
    SectionSide side(Section section);
    // The section of one of the two lists.
    Section sectionOf(const QListWidget *list) const;

    // Hot keys: what a key press does anywhere in the program (F1..F10).
    void HookKey(int key);

    // Controls, by their designer names (also their objectName()).
    QLabel *Label4 = nullptr;  // the title band's caption "CalderisV1.1"
    QFrame *Panel8 = nullptr;  // navigation bar
    QToolButton *SpeedButton3 = nullptr;   // 【系统参数设置】
    QToolButton *SpeedButton2 = nullptr;   // 【技师信息维护】
    QToolButton *SpeedButton6 = nullptr;   // 【技师数据查询】
    QToolButton *SpeedButton4 = nullptr;   // 【统计数据查询】
    QToolButton *SpeedButton9 = nullptr;   // 【会员卡管理】
    QToolButton *SpeedButton10 = nullptr;  // 【出库查询】
    QToolButton *SpeedButton11 = nullptr;  // 【交班】, also F9
    QToolButton *SpeedButton5 = nullptr;   // 【关于系统】
    QToolButton *SpeedButton1 = nullptr;   // 【退出系统】
    QToolButton *SpeedButton8 = nullptr;   // blank: password window
    QToolButton *SpeedButton7 = nullptr;   // blank: system initialisation

    QSplitter *Splitter1 = nullptr;  // between the lists and the lower band
    QSplitter *Splitter2 = nullptr;  // between the two sections
    QFrame *Panel6 = nullptr;        // women's section
    QLabel *Image1 = nullptr;
    QLabel *Label2 = nullptr;        // " 女   部"
    QListWidget *LVwomen = nullptr;
    QFrame *Panel7 = nullptr;        // men's section
    QLabel *Image2 = nullptr;
    QLabel *Label3 = nullptr;        // " 男   部"
    QListWidget *LVman = nullptr;

    QFrame *Panel4 = nullptr;  // lower band
    QGroupBox *GroupBox3 = nullptr;  // " 女部数据录入"
    QLineEdit *Edit3 = nullptr;
    QRadioButton *rbtnwinput = nullptr;  // 录入
    QRadioButton *rbtnwup = nullptr;     // 报账
    QPushButton *Button2 = nullptr;      // "录  入"
    QGroupBox *GroupBox2 = nullptr;  // "  女 部 结  算  "
    QLineEdit *Edit2 = nullptr;          // women's settle plate, 3 characters
    QPushButton *Button4 = nullptr;      // "结  算"
    QGroupBox *GroupBox5 = nullptr;  // account query
    QPushButton *Button6 = nullptr;      // "帐 目 查 询"
    QGroupBox *GroupBox4 = nullptr;  // " 男部数据录入"
    QLineEdit *Edit4 = nullptr;
    QRadioButton *rbtnminput = nullptr;  // 录入
    QRadioButton *rbtnmup = nullptr;     // 报账
    QPushButton *Button5 = nullptr;      // "录  入"
    QGroupBox *GroupBox1 = nullptr;  // "  男 部 结  算  "
    QLineEdit *Edit1 = nullptr;          // men's settle plate, 3 characters
    QPushButton *Button3 = nullptr;      // "结  算"

    QMenu *PopupMenuWomen = nullptr;
    QAction *N1 = nullptr;  // 挂账 (hidden)
    QAction *N2 = nullptr;  // 合帐
    QAction *N5 = nullptr;  // 换号
    QMenu *PopupMenuMan = nullptr;
    QAction *N3 = nullptr;  // 挂账 (hidden)
    QAction *N4 = nullptr;  // 合帐
    QAction *N6 = nullptr;  // 换号

    QTimer *Timer1 = nullptr;  // 3000 ms: refresh()

public slots:
    // Navigation bar.
    void SpeedButton3Click();
    void SpeedButton2Click();
    void SpeedButton6Click();
    void SpeedButton4Click();
    void SpeedButton9Click();
    void SpeedButton10Click();
    void SpeedButton11Click();  // the shift handover, also F9
    void SpeedButton5Click();
    void SpeedButton1Click();  // quit, also F10
    void SpeedButton8Click();
    void SpeedButton7Click();  // system initialisation behind the query password

    void Button2Click();  // women's "录  入"
    void Button5Click();  // men's "录  入"
    void Button6Click();  // account query, also F8

    // Settle triggers: Enter in the plate field or the "结  算" button.
    void Edit1KeyDown(int key);
    void Edit2KeyDown(int key);
    void Button3Click();  // men
    void Button4Click();  // women

    // Icons: double-click opens the bill detail; the popup menus.
    void LVmanDblClick();
    void LVwomenDblClick();
    void N1Click();  // 挂账, women (hidden)
    void N3Click();  // 挂账, men (hidden)
    void N2Click();  // 合帐, women
    void N4Click();  // 合帐, men
    void N5Click();  // 换号, women
    void N6Click();  // 换号, men

    // Key presses in the entry fields (Enter submits).
    void Edit3KeyDown(int key);
    void Edit4KeyDown(int key);

    // A click or a change of selection attaches or detaches the list's menu.
    void LVmanClick();
    void LVwomenClick();

    void Timer1Timer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The first showing leaves the men's entry field ready, as F2 would.
    void showEvent(QShowEvent *event) override;

private:
    void buildNavigation(QWidget *host);
    QFrame *buildSection(Section section);
    QGroupBox *buildEntryBox(Section section);
    QGroupBox *buildSettleBox(Section section);
    QGroupBox *buildQueryBox();
    void loadList(Section section);
    void menuFollowsSelection(Section section);
    void showListMenu(QListWidget *list, const QPoint &pos);
    void wireBillActions();
    bool showVisitTooltip(QListWidget *list, QHelpEvent *event);
    void reloadSection(Section section);
    void putOnAccount(Section section);
    void merge(Section section);
    void changePlate(Section section);
    void showBillDetail(Section section);

    HotKeyHook *m_hook = nullptr;
    bool m_tickBusy = false;
    bool m_shownOnce = false;
};
