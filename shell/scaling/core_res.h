#pragma once

#include "platform/exception.h"

#include <QFont>
#include <QObject>
#include <QSize>
#include <QStringList>

// What the parent-font pass does to each control's ParentFont.
enum TKeepParentFont : quint8 {
    pfDefault = 0, // leave it
    pfEnable = 1, // set it true
    pfDisable = 2, // set it false
};

// A base resolution that no factor can be taken from, or no screen at all.
FROTA_DECLARE_EXCEPTION(EInvalidResolution, Exception)
// A scaler whose owner does not list its components.
FROTA_DECLARE_EXCEPTION(EComponentError, Exception)

// Scales the controls of its owner from the resolution they were laid out for
// to the primary screen's, when told to. The owner must be a ComponentOwner
// (EComponentError otherwise); the scaler is one of the owner's components
// itself, like any other.
class TCoreRes : public QObject {
    Q_OBJECT
    Q_PROPERTY(int CorrectFactor READ correctFactor WRITE setCorrectFactor)
    Q_PROPERTY(int ResBaseWidth READ resBaseWidth WRITE setResBaseWidth)
    Q_PROPERTY(int ResBaseHeight READ resBaseHeight WRITE setResBaseHeight)
    Q_PROPERTY(QStringList Exceptions READ exceptions WRITE setExceptions NOTIFY exceptionsChanged)
    Q_PROPERTY(TKeepParentFont KeepParentFont READ keepParentFont WRITE setKeepParentFont)

public:
    explicit TCoreRes(QObject* owner);

    // Subtracted from every scaled font height.
    int correctFactor() const { return correctFactor_; }
    void setCorrectFactor(int value) { correctFactor_ = value; }
    int resBaseWidth() const { return resBaseWidth_; }
    void setResBaseWidth(int value) { resBaseWidth_ = value; }
    int resBaseHeight() const { return resBaseHeight_; }
    void setResBaseHeight(int value) { resBaseHeight_ = value; }
    TKeepParentFont keepParentFont() const { return keepParentFont_; }
    void setKeepParentFont(TKeepParentFont value) { keepParentFont_ = value; }

    // Names of owned components that scaling leaves alone, in any letter case.
    const QStringList& exceptions() const { return exceptions_; }
    // A list whose text equals the own list's changes nothing.
    void setExceptions(const QStringList& exceptions);

    // The smaller of the width and height ratios to the base resolution.
    // Throws EInvalidResolution for a base width or height below 1.
    double scalingFactor(QSize screen) const;

    // Scales the owner's controls to the primary screen, once per call:
    // a second call scales again on top of the first.
    void ScaleToScreen();

    // A font and a length as the scaling of a control gives them at `factor`.
    QFont scaledFont(QFont font, double factor) const;
    static int scaledLength(int length, double factor);

signals:
    void exceptionsChanged();
    // After each ScaleToScreen, with the factor it used (1: nothing changed).
    void scaledToScreen(double factor);

private:
    bool isException(const QObject* component) const;
    void keepParentFonts(const QList<QObject*>& components) const;
    void scale(const QList<QObject*>& components, double factor) const;

    int correctFactor_ = 2;
    int resBaseWidth_ = 800;
    int resBaseHeight_ = 600;
    QStringList exceptions_;
    TKeepParentFont keepParentFont_ = pfDefault;
};
