# Wire records and the China Standard Time helpers. Tests whose answers depend on the device's
# time zone run under a zone other than China's as well.
tokala_add_test(tst_bj SOURCES tst_bj.cpp TIMEZONES Asia/Shanghai America/New_York)
tokala_add_test(tst_accountrecords SOURCES tst_accountrecords.cpp
                TIMEZONES Asia/Shanghai America/New_York)
tokala_add_test(tst_reminderrecords SOURCES tst_reminderrecords.cpp
                TIMEZONES Asia/Shanghai America/New_York)
tokala_add_test(tst_storerecords SOURCES tst_storerecords.cpp)
tokala_add_test(tst_operationrecords SOURCES tst_operationrecords.cpp)
