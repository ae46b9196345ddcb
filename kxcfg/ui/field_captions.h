#pragma once

// How the window calls its fields in messages: a field's caption and where it is.
#include <QString>

class QWidget;

namespace kxcfg {

// How a control is called on the window: the caption of its label, title or text, with what tells
// it from its namesakes (the port's row, the schedule entry: "Nr licznika (Harmonogram 1)").
QString fieldCaption(const QWidget *control);
// Where a field is on the window and what it is called there, for a list of fields by their places.
struct FieldPlace
{
    // The schedule entry ("Harmonogram 1"), else the nearest group ("Kontrola sieci"), else the
    // page ("Konfiguracja portów"); empty for a field outside them.
    QString place;
    // Its caption there: in a schedule entry with the group inside it ("Adres (FTP)").
    QString caption;
    // The place is a group of fields (a group or a schedule entry), not a page that holds groups
    // besides.
    bool group = false;
    // The group, the schedule entry's page or the page; none for a field outside them.
    const QWidget *widget = nullptr;
    // The title of the page of the window's page control that holds the field ("Harmonogram" for a
    // schedule entry's field too); empty for a field outside them.
    QString page;
};
// The place of a control within `within` (the configuration view).
FieldPlace fieldPlace(const QWidget *control, const QWidget *within);

} // namespace kxcfg
