#pragma once

#include <QWidget>

class QLabel;

/// The box above the LOGIN button: in red, why the last login failed; in amber, why the user was signed out.
/// It takes at most two lines; a longer text is cut short and shown whole in its tool tip.
class ErrorBox : public QWidget
{
    Q_OBJECT
public:
    enum class Tone { Error, Notice };

    /// The height of the box, two lines of text: the screen keeps this much room for it at all times.
    static constexpr int kHeight = 46;

    explicit ErrorBox(QWidget *parent = nullptr);
    void setText(const QString &text);
    /// The whole text, however it is shown.
    QString text() const;
    /// The text as it fits the box.
    QString shownText() const;
    void setTone(Tone tone);
    Tone tone() const { return m_tone; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QLabel *m_label;
    QString m_text;
    Tone m_tone = Tone::Error;
};
