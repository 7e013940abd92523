#pragma once

#include <map>
#include <string>

// What the dialog last saved to each of its files, so the watcher's report of that save does not
// rebuild the dialog while any other change of the file still does.
class OwnSaves
{
public:
    // Remembers what `path` holds now, right after a save.
    void remember(const std::string& path);
    // Remembers that `path` holds `written`, the bytes a save just wrote to it; takes them over.
    void remember(const std::string& path, std::string&& written);
    // True when `path` still holds exactly what was remembered for it. A file found different is
    // forgotten, so coming back to the saved content later is a change again.
    bool isOwnSave(const std::string& path);

private:
    struct Content
    {
        bool exists = false;
        std::string bytes;
    };
    static Content contentOf(const std::string& path);

    std::map<std::string, Content> m_saved;
};
