#include "masterdata/editorstate.h"

namespace {

using E = EditorState;
constexpr E::Switch K = E::Keep;
constexpr E::Switch On = E::On;
constexpr E::Switch Off = E::Off;

// Columns: add, edit, delete, cancel, save, fields.
// While a row is edited 添加 stays open and 编辑 closes: the buttons tell
// editing from adding, and 添加 leaves the edit for a new row.
constexpr E::Rules kRowEditor{{
    /* Show     */ {On, Off, K, Off, Off, Off},
    /* Select   */ {K, On, On, K, K, Off},
    /* Deselect */ {K, Off, Off, Off, Off, K},
    /* Add      */ {Off, K, K, On, On, On},
    /* Edit     */ {On, Off, K, On, On, On},
    /* Cancel   */ {On, Off, K, Off, Off, Off},
    /* Save     */ {On, Off, K, Off, Off, Off},
}};

constexpr E::Rules kAddOnlyEditor{{
    /* Show     */ {On, K, On, Off, Off, Off},
    /* Select   */ {On, K, K, Off, Off, K},
    /* Deselect */ {K, K, K, Off, Off, K},
    /* Add      */ {Off, K, Off, On, On, On},
    /* Edit     */ {K, K, K, K, K, K},
    /* Cancel   */ {On, K, On, Off, Off, Off},
    /* Save     */ {On, K, On, Off, Off, Off},
}};

constexpr E::Rules kEntryEditor{{
    /* Show     */ {On, K, K, Off, Off, Off},
    /* Select   */ {On, K, K, Off, Off, Off},
    /* Deselect */ {On, K, K, Off, Off, Off},
    /* Add      */ {Off, K, K, On, On, On},
    /* Edit     */ {K, K, K, K, K, K},
    /* Cancel   */ {On, K, K, Off, Off, Off},
    /* Save     */ {On, K, K, Off, Off, Off},
}};

// Its buttons start enabled when the window is shown.
constexpr E::Rules kValueEditor{{
    /* Show     */ {K, K, K, K, K, Off},
    /* Select   */ {K, On, K, Off, Off, K},
    /* Deselect */ {K, K, K, K, K, K},
    /* Add      */ {K, K, K, K, K, K},
    /* Edit     */ {K, Off, K, On, On, On},
    /* Cancel   */ {K, On, K, Off, Off, Off},
    /* Save     */ {K, K, K, Off, Off, Off},
}};

void set(QPushButton *b, E::Switch s)
{
    if (b && s != E::Keep)
        b->setEnabled(s == E::On);
}

}  // namespace

const EditorState::Rules &EditorState::rowEditor() { return kRowEditor; }
const EditorState::Rules &EditorState::addOnlyEditor() { return kAddOnlyEditor; }
const EditorState::Rules &EditorState::entryEditor() { return kEntryEditor; }
const EditorState::Rules &EditorState::valueEditor() { return kValueEditor; }

EditorState::EditorState(const Rules &rules, const Buttons &buttons, const QList<QLineEdit *> &fields)
    : m_rules(rules), m_buttons(buttons), m_fields(fields)
{
}

void EditorState::apply(Event e)
{
    const Effect &to = m_rules.at(e);
    set(m_buttons.add, to.add);
    set(m_buttons.edit, to.edit);
    set(m_buttons.del, to.del);
    set(m_buttons.cancel, to.cancel);
    set(m_buttons.save, to.save);
    if (to.fields != Keep)
        for (QLineEdit *f : m_fields)
            f->setReadOnly(to.fields == Off);
    switch (e) {
    case Show:
    case Cancel:
    case Save:
        m_mode = Browsing;
        break;
    case Add:
        m_mode = Adding;
        break;
    case Edit:
        m_mode = Editing;
        break;
    case Select:
    case Deselect:
        break;
    }
}
