# Options of the register's MariaDB server, filled in by dbinstall: %DATADIR% is the data folder,
# %BASEDIR% the server's own folder (socket, pid file, log, temporary files), %PORT% the TCP port and
# %MEMSIZE% the memory allotment in megabytes. The [mysqld] section stays the last one.

[client]
socket=%BASEDIR%/mysqld.sock
port=%PORT%

[mysqld]
datadir=%DATADIR%
socket=%BASEDIR%/mysqld.sock
pid-file=%BASEDIR%/mysqld.pid
log-error=%BASEDIR%/mysqld.log
tmpdir=%BASEDIR%/tmp
port=%PORT%
lower_case_table_names=1
character-set-server=utf8
collation-server=utf8_general_ci
max_allowed_packet=64M
innodb_buffer_pool_size=%MEMSIZE%M
key_buffer_size=%MEMSIZE%M
# The reports' cache tables are MyISAM and two connections of one report read them at once: a key
# cache in segments lets them pass each other, and mapped files spare a copy of every row read.
key_cache_segments=16
myisam_use_mmap=1
innodb_log_file_size=%MEMSIZE%M
