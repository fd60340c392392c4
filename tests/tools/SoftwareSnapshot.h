#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Paints a component and its children into an ARGB image with JUCE's software
// renderer, the same on every machine whatever display is there.
inline juce::Image softwareSnapshot (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
