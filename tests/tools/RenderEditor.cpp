// Renders the editor at its default state to a PNG file, for the README.
#include "BrindlecotAudioProcessor.h"
#include "SoftwareSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <memory>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " output.png\n";
        return 2;
    }

    // Keeps JUCE's GUI subsystem running for the rest of main; it is declared before the processor
    // and editor so it outlives both.
    const juce::ScopedJuceInitialiser_GUI juce;

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    bool written = false;
    {
        // The inner scope destroys the editor, then the processor, and closes the stream before
        // the result is reported, so the file is complete when its path is printed.
        BrindlecotAudioProcessor processor;
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        if (editor == nullptr)
        {
            std::cerr << "the processor gave no editor\n";
            return 1;
        }
        const auto image = softwareSnapshot (*editor);

        // FileOutputStream appends to an existing file, so an older, longer image would otherwise
        // leave its bytes behind the new one.
        output.deleteFile();
        juce::FileOutputStream stream (output);
        juce::PNGImageFormat png;
        written = stream.openedOk() && png.writeImageToStream (image, stream);
    }

    if (!written)
    {
        std::cerr << "could not write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    return 0;
}
