/*
 * Resets the profile's name, directory, coordinates and map type index.
 */
#include "config/task_profile.h"

namespace korvane {

void TaskProfile::clear() {
    m_name.clear();
    m_directory.clear();
    m_coordinates.clear();
    m_mapTypeIndex = 0;
}

}  // namespace korvane
