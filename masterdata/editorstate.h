#pragma once
// The add / edit / delete / cancel / save buttons of a master-data editor and
// the fields they open for typing, moved together on each event. What an
// event does differs between kinds of editor; each kind is one table of
// rules, not its own set of setEnabled calls.

#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <array>

class EditorState {
public:
    enum Event { Show, Select, Deselect, Add, Edit, Cancel, Save };
    enum Mode { Browsing, Adding, Editing };

    // What an event does to a button (on, off) or to the fields (on:
    // editable, off: read-only); Keep leaves it as it is.
    enum Switch : char { Keep, On, Off };
    struct Effect {
        Switch add, edit, del, cancel, save, fields;
    };
    using Rules = std::array<Effect, Save + 1>;  // one effect per event

    // Rows are added, edited and deleted: items, technicians.
    static const Rules &rowEditor();
    // Rows are added and deleted, never edited: services.
    static const Rules &addOnlyEditor();
    // A quantity is entered for the chosen item: stock receipts.
    static const Rules &entryEditor();
    // The selected row's one value is edited: stock initialisation.
    static const Rules &valueEditor();

    // Any button an editor does not have stays null.
    struct Buttons {
        QPushButton *add = nullptr;
        QPushButton *edit = nullptr;
        QPushButton *del = nullptr;
        QPushButton *cancel = nullptr;
        QPushButton *save = nullptr;
    };

    EditorState(const Rules &rules, const Buttons &buttons, const QList<QLineEdit *> &fields);

    void apply(Event e);
    // Browsing after showing, cancelling and saving; Adding after 添加,
    // Editing after 编辑; selecting a row leaves it as it was.
    Mode mode() const { return m_mode; }

private:
    const Rules &m_rules;
    Buttons m_buttons;
    QList<QLineEdit *> m_fields;
    Mode m_mode = Browsing;
};
