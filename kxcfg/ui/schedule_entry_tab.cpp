/*
 * Builds the tab of one schedule entry and returns pointers to its controls, which the entry
 * mapping then fills and reads. The grid has the active box on top, the meter, port, template and
 * file on the left, the FTP group on the right, and two option boxes below. The widgets belong to
 * their Qt parents, so the returned struct owns nothing and its pointers last as long as the tab.
 */
#include "schedule_entry_tab.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/widgets/form_builder.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kxcfg {

using namespace build;

ScheduleEntryControls buildScheduleEntryTab(int n, QWidget *parent)
{
    // Every control name of the entry is a prefix, the entry's digit and a suffix.
    const QString d = QString::number(n);
    // For entry 3, "edS" and "FileName" give "edS3FileName", and "tsS" with an empty suffix gives
    // "tsS3". The digit keeps the names of the entries apart, which matters where a control is
    // looked up by its object name, as the range check does with its edits.
    auto name = [&d](const char *prefix, const char *suffix) {
        return QLatin1String(prefix) + d + QLatin1String(suffix);
    };

    ScheduleEntryControls c;
    c.tsS = new QWidget(parent);
    c.tsS->setObjectName(name("tsS", ""));
    auto *g = new QGridLayout(c.tsS);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);

    // Left: the meter and the file, each caption above its field; right: the FTP destination.
    c.cbActive = check(name("cbS", "Active"), c.tsS, GetText(198));
    g->addWidget(c.cbActive, 0, 0, 1, 2);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(1);
    // The left alignment keeps a field at its own width instead of stretching it across the
    // column; the spacing sets each caption and field apart from the next pair.
    auto captioned = [fields](QLabel *caption, QWidget *field) {
        fields->addWidget(caption);
        fields->addWidget(field, 0, Qt::AlignLeft);
        fields->addSpacing(3);
    };
    c.lblNrLicznika = label(name("lblS", "NrLicznika"), c.tsS, GetText(199));
    c.edNrLicznika = edit(name("edS", "NrLicznika"), c.tsS, 11);
    captioned(c.lblNrLicznika, c.edNrLicznika);

    c.lblInterface = label(name("lblS", "Interface"), c.tsS, GetText(200));
    // The buttons get a parent of their own because radio buttons exclude each other among
    // siblings; showing an entry relies on that.
    auto *radios = new QWidget(c.tsS);
    auto *rl = new QHBoxLayout(radios);
    rl->setContentsMargins(0, 0, 0, 0);
    c.rb485 = new QRadioButton(QStringLiteral("RS-485"), radios);
    c.rb485->setObjectName(name("rbS", "485"));
    c.rbCLO = new QRadioButton(QStringLiteral("CLO"), radios);
    c.rbCLO->setObjectName(name("rbS", "CLO"));
    // One button is checked from the start, so a tab nobody has touched reads as RS-485; with
    // neither checked it would read as the current loop.
    c.rb485->setChecked(true);
    platform::keepTabStopOnChecked({c.rb485, c.rbCLO});
    rl->addWidget(c.rb485);
    rl->addWidget(c.rbCLO);
    captioned(c.lblInterface, radios);

    c.lblTemplate = label(name("lblS", "Template"), c.tsS, GetText(201));
    auto *tmpl = new QWidget(c.tsS);
    auto *tl = new QHBoxLayout(tmpl);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(2);
    c.edTemplate = edit(name("edS", "Template"), tmpl, 0, {}, 12);
    // The edit only displays the template and cannot be typed in; the report takes its text, while
    // the script is compiled from the entry's `TKXMSScript`.
    c.edTemplate->setReadOnly(true);
    c.btnTemplate = button(name("btnS", "Template"), tmpl, QStringLiteral("..."));
    // The width follows the button's font, with 16 pixels added around the dots.
    c.btnTemplate->setFixedWidth(c.btnTemplate->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    tl->addWidget(c.edTemplate);
    tl->addWidget(c.btnTemplate);
    captioned(c.lblTemplate, tmpl);

    c.lblFileName = label(name("lblS", "FileName"), c.tsS, GetText(202));
    c.edFileName = edit(name("edS", "FileName"), c.tsS, 63, {}, 15);
    captioned(c.lblFileName, c.edFileName);
    fields->addStretch(1);
    g->addLayout(fields, 1, 0);

    c.gbFTP = group(name("gbFTPS", ""), c.tsS, QStringLiteral("FTP"));
    QGridLayout *f = grid(c.gbFTP);
    // `label` and `edit` point at members of `c` that are still to be set; the loop below creates
    // the controls and stores them through these pointers.
    struct Field
    {
        QLabel **label;
        QLineEdit **edit;
        const char *suffix;
        int text;
        int maxLength;
    };
    const Field ftpFields[] = {
        {&c.lblFTPAddress, &c.edFTPAddress, "FTPAddress", 205, 199},
        {&c.lblFTPPort, &c.edFTPPort, "FTPPort", 206, 11},
        {&c.lblFTPDir, &c.edFTPDir, "FTPDir", 207, 99},
        {&c.lblFTPUser, &c.edFTPUser, "FTPUser", 208, 63},
        {&c.lblFTPPass, &c.edFTPPass, "FTPPass", 209, 63},
    };
    for (const Field &fd : ftpFields) {
        *fd.label = label(name("lblS", fd.suffix), c.gbFTP, GetText(fd.text));
        *fd.edit = edit(name("edS", fd.suffix), c.gbFTP, fd.maxLength, {}, 13);
        addRow(f, *fd.label, *fd.edit);
    }
    // `rowCount()` is the index just past the last row, so the spare height goes to an empty row
    // and the fields stay at the top of the group.
    f->setRowStretch(f->rowCount(), 1);
    g->addWidget(c.gbFTP, 1, 1);

    c.cbAddDT = check(name("cbS", "AddDT"), c.tsS, GetText(203));
    c.cbCompress = check(name("cbS", "Compress"), c.tsS, GetText(204));
    g->addWidget(c.cbAddDT, 2, 0, 1, 2);
    g->addWidget(c.cbCompress, 3, 0, 1, 2);
    // Column 2 holds no control and takes the spare width, which keeps the two filled columns at
    // the left; row 1, with the fields and the FTP group, takes the spare height.
    g->setColumnStretch(2, 1);
    g->setRowStretch(1, 1);
    return c;
}

} // namespace kxcfg
