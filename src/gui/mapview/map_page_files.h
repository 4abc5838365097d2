#pragma once
// The map page's files, unpacked from the program's resources into the private runtime
// folder: the page files under fixed MD5 names and the "mapfiles" asset folder.
#include <QString>

namespace korvane {

class MapPageFiles {
public:
    // `folder`: where the files go (AppFolders::runtimeDir() in the program).
    explicit MapPageFiles(QString folder);

    QString folder() const { return m_folder; }
    QString googlePageFile() const;
    QString baiduPageFile() const;
    QString elevationPageFile() const;
    QString mapApiFolder() const;  // <folder>/mapfiles/
    QString iconFolder() const;    // <folder>/mapfiles/icons/
    QString settingsScript(bool baidu) const;
    QString styleSheet() const;

    // Deletes the old files and unpacks everything afresh. Returns false (and leaves the page
    // unloadable) when the folder cannot be written; never throws.
    bool initMaps();
    // Deletes the page files; with `deleteAll` also the asset folder.
    void deleteMapApiFile(bool deleteAll);

private:
    QString m_folder;
};

// Lower-case hexadecimal MD5 of the UTF-8 text + ".html".
QString pageFileName(const QString& key);

}  // namespace korvane
