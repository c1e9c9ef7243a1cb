#pragma once
#include <QString>

#include <cstdint>

// One line of the call history; count is the number of calls a grouped row
// stands for (0 in the list of one number's calls).
struct CallRecord {
    QString phoneNum;
    QString phoneName;
    QString callDate;  // "yyyy-MM-dd"
    QString callTime;  // "HH:mm"
    std::int32_t count = 0;
};
