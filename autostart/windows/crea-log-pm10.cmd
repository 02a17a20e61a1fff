@echo off
setlocal
rem Read as UTF-8 from the next line on (the file is saved so, as Notepad
rem saves by default): a folder with accents or in another script set below
rem is the folder it names, where cmd would read the console's code page.
rem The code page is put back at the end, for a console started by hand.
rem The folder given as the argument needs none of this: it comes in UTF-16.
for /f "tokens=2 delims=:." %%C in ('chcp') do set /a "CREA_OLD_CP=%%C" >NUL 2>NUL
chcp 65001 >NUL 2>NUL
rem Starts Crea_log_PM10 for an unattended station, without a screen
rem (--no-screen): in the folder of the log (a scheduled task starts in
rem C:\Windows\System32 otherwise), on the port below, keeping the old log.
rem Made for a scheduled task that runs whether or not a user is logged on,
rem which has no console window.
rem
rem   crea-log-pm10.cmd [folder of the log]
rem
rem Put this file beside Crea_log_PM10.exe and set PORT (and LOG_FOLDER, used
rem when no folder is given) below.
rem
rem Where the output goes: the records are in the log already, so standard
rem output goes nowhere (NUL); the notices (a port away, a log that cannot be
rem written, with the reason, and where kept records were rescued) are added
rem to crea-log-pm10-avvisi.txt in the folder of the log, one line each.
rem
rem The task, at start-up as SYSTEM, never stopped after 3 days and started
rem again after a failure (in PowerShell as administrator):
rem   $a = New-ScheduledTaskAction -Execute 'C:\Crea_log_PM10\crea-log-pm10.cmd' -Argument '"C:\Crea_log_PM10\dati"'
rem   $t = New-ScheduledTaskTrigger -AtStartup
rem   $s = New-ScheduledTaskSettingsSet -ExecutionTimeLimit ([TimeSpan]::Zero) -RestartCount 999 -RestartInterval (New-TimeSpan -Minutes 1) -AllowStartIfOnBatteries -DontStopIfGoingOnBatteries
rem   Register-ScheduledTask -TaskName 'Crea_log_PM10' -Action $a -Trigger $t -Settings $s -User 'SYSTEM'
rem Remove it with: Unregister-ScheduledTask -TaskName 'Crea_log_PM10'
rem
rem CREA_LOG_PROGRAM, when set, is run instead of the Crea_log_PM10.exe beside
rem this file.
set "PORT=1"
set "LOG_FOLDER=%USERPROFILE%\Crea_log_PM10"
set "PROGRAM=%~dp0Crea_log_PM10.exe"
if defined CREA_LOG_PROGRAM set "PROGRAM=%CREA_LOG_PROGRAM%"
if not "%~1"=="" set "LOG_FOLDER=%~1"

rem The full path, as cd leaves it in CD.
for %%I in ("%LOG_FOLDER%") do set "LOG_FOLDER=%%~fI"
if not exist "%LOG_FOLDER%\" mkdir "%LOG_FOLDER%"
cd /d "%LOG_FOLDER%"
rem Compared rather than taken from cd's status, which Wine's cmd gets wrong;
rem goto rather than a block, which a ")" in the folder's name would end.
if /i "%CD%"=="%LOG_FOLDER%" goto run
echo Impossibile aprire la cartella del log: %LOG_FOLDER%
set "STATUS=1"
goto end

:run
"%PROGRAM%" --no-screen --port %PORT% --keep >NUL 2>>"crea-log-pm10-avvisi.txt"
set "STATUS=%ERRORLEVEL%"

:end
if defined CREA_OLD_CP chcp %CREA_OLD_CP% >NUL 2>NUL
exit /b %STATUS%
