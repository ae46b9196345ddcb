#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace meter {

// The memo the meter component writes its debug lines to (the owner's protocol memo). The
// component itself has no widgets; the owner binds this to its text view.
class MemoLines
{
public:
    virtual ~MemoLines() = default;
    virtual bool isVisible() const = 0;
    virtual bool isEmpty() const = 0;
    virtual QString lastLine() const = 0;
    virtual void addLine(const QString &line) = 0;
    virtual void replaceLastLine(const QString &line) = 0;
};

// The raw traffic view: what was sent (a local echo) and what was received.
class TerminalView
{
public:
    virtual ~TerminalView() = default;
    virtual bool isVisible() const = 0;
    virtual bool isActive() const = 0;
    virtual void setActive(bool active) = 0;
    virtual void writeSent(const QByteArray &bytes) = 0;
    virtual void writeReceived(const QByteArray &bytes) = 0;
};

// A memo kept as a list of lines, for owners without a window and for tests.
class StringListMemo : public MemoLines
{
public:
    bool visible = true;
    QStringList lines;

    bool isVisible() const override { return visible; }
    bool isEmpty() const override { return lines.isEmpty(); }
    QString lastLine() const override { return lines.isEmpty() ? QString() : lines.last(); }
    void addLine(const QString &line) override { lines.append(line); }
    void replaceLastLine(const QString &line) override
    {
        if (lines.isEmpty())
            lines.append(line);
        else
            lines.last() = line;
    }
};

} // namespace meter
