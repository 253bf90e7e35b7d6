; The install folder: whether it may be installed into, and the swap of the program files.
;
; The folder may hold, besides an earlier install, only the store's files and what the program
; leaves there; the earlier install is known by its install record (${RECORD}), which names every
; file and folder it put in place, or, for versions that kept no record, by their entry in the list
; of installed apps. The new files are first unpacked into ${STAGE}\ inside the folder (a folder
; that cannot be written fails there, before anything is touched), the earlier files then moved
; into ${BACKUP}\ and the new ones into place; a failure on the way moves everything back.

Var Stage      ; $INSTDIR\${STAGE}
Var Backup     ; $INSTDIR\${BACKUP}
Var NewRecord  ; the record of this installer's files, in $PLUGINSDIR
Var OldRecord  ; the earlier install's record, in $PLUGINSDIR (missing when there is none)
Var Created    ; 1 when the install folder was made by this run
Var Phase      ; 1 while earlier files are moved out, 2 while new ones are moved in

; Takes the line break off the end of a line read from a file. Uses $9.
!macro CHOMP var
    ${Do}
        StrCpy $9 ${var} 1 -1
        ${If} $9 == "$\r"
        ${OrIf} $9 == "$\n"
            StrCpy ${var} ${var} -1
        ${Else}
            ${ExitDo}
        ${EndIf}
    ${Loop}
!macroend

; $R7 = 1 when the record $R5 names $R6, as a file or as a folder above what it names (letter case
; aside). Uses $5-$9.
Function RecordNames
    StrCpy $R7 0
    ClearErrors
    FileOpen $5 $R5 r
    ${If} ${Errors}
        Return
    ${EndIf}
    StrLen $7 "$R6\"
    ${Do}
        ClearErrors
        FileRead $5 $6
        ${If} ${Errors}
            ${ExitDo}
        ${EndIf}
        !insertmacro CHOMP $6
        StrCpy $8 $6 $7
        ${If} $6 == $R6
        ${OrIf} $8 == "$R6\"
            StrCpy $R7 1
            ${ExitDo}
        ${EndIf}
    ${Loop}
    FileClose $5
FunctionEnd

; $R7 = 1 when $R6, a name in the install folder itself, is one of the store's files, one that the
; program leaves, or one of this installer's own.
Function IsStoreOrOwnName
    StrCpy $R7 1
    ${Select} $R6
        ${Case5} "lista.json" "config_url.txt" "config_cache.json" "fotos" "brivatag.lock"
        ${Case4} "config_cache.json.tmp" "config_url.txt.new" "${RECORD}" "${STAGE}"
        ${Case} "${BACKUP}"
        ${CaseElse}
            StrCpy $R7 0
    ${EndSelect}
FunctionEnd

; Refuses (through FAIL) a folder that holds anything but an earlier install and the store's files,
; and a new file that would replace one the earlier install did not put there. Sets $OldRecord.
; Uses $0-$9, $R5-$R7.
Function CheckFolder
    StrCpy $OldRecord "$PLUGINSDIR\old-record.txt"
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
        ${If} ${FileExists} "$INSTDIR"
            !insertmacro FAIL 2 "$(NOT_A_FOLDER)"
        ${EndIf}
        Return ; a new folder
    ${EndIf}
    ReadRegStr $0 HKCU "${UNINSTALL_ROOT}\${APP}" "InstallLocation"
    ${If} ${FileExists} "$INSTDIR\${RECORD}"
        CopyFiles /SILENT "$INSTDIR\${RECORD}" $OldRecord
    ${ElseIf} $0 == $INSTDIR
    ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
        ; a version that kept no record, in the one folder it knew: the same files as now
        CopyFiles /SILENT $NewRecord $OldRecord
    ${EndIf}
    StrCpy $R5 $OldRecord
    FindFirst $0 $R6 "$INSTDIR\*.*"
    ${DoUntil} $R6 == ""
        ${If} $R6 != "."
        ${AndIf} $R6 != ".."
            Call IsStoreOrOwnName
            ${If} $R7 = 0
                Call RecordNames
            ${EndIf}
            ${If} $R7 = 0
                FindClose $0
                !insertmacro FAIL 2 "$(FOREIGN_FILES)"
            ${EndIf}
        ${EndIf}
        FindNext $0 $R6
    ${Loop}
    FindClose $0
    ; What the new install puts in place was the earlier install's, or is not there at all.
    FileOpen $0 $NewRecord r
    ${Do}
        ClearErrors
        FileRead $0 $R6
        ${If} ${Errors}
            ${ExitDo}
        ${EndIf}
        !insertmacro CHOMP $R6
        StrCpy $1 $R6 1 -1
        ${If} $1 != "\"
        ${AndIf} ${FileExists} "$INSTDIR\$R6"
            Call RecordNames
            ${If} $R7 = 0
                FileClose $0
                !insertmacro FAIL 2 "$(FOREIGN_FILES)"
            ${EndIf}
        ${EndIf}
    ${Loop}
    FileClose $0
FunctionEnd

; Makes the folder when it is missing and unpacks the new files into $Stage, with the uninstaller
; and the record. Fails (FAIL 4) when the folder cannot be written.
Function StageFiles
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
        ClearErrors
        CreateDirectory $INSTDIR
        ${If} ${Errors}
            !insertmacro FAIL 4 "$(CANNOT_WRITE)"
        ${EndIf}
        StrCpy $Created 1
    ${EndIf}
    RMDir /r $Stage ; what an interrupted run left
    RMDir /r $Backup
    ClearErrors
    CreateDirectory $Stage
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_WRITE)"
    ${EndIf}
    SetOutPath $Stage
    ClearErrors
    File /r "${SOURCE}\*.*"
    WriteUninstaller "$Stage\uninstall.exe"
    CopyFiles /SILENT $NewRecord "$Stage\${RECORD}"
    SetOutPath $PLUGINSDIR ; so that no handle is held on the folder
    ${If} ${Errors}
    ${OrIfNot} ${FileExists} "$Stage\${RECORD}"
        !insertmacro FAIL 4 "$(CANNOT_WRITE)"
    ${EndIf}
FunctionEnd

; Moves each file named by the record $R5 from the folder $R6 into the folder $R7 (recorded
; folders are made as needed); the error flag tells that a move failed, and then no more are tried.
; Files that are not in $R6 are passed over. Uses $0-$2, $9.
Function MoveRecorded
    ClearErrors
    FileOpen $0 $R5 r
    ${If} ${Errors}
        ClearErrors
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $0 $1
        ${If} ${Errors}
            ClearErrors
            ${ExitDo}
        ${EndIf}
        !insertmacro CHOMP $1
        StrCpy $2 $1 1 -1
        ${If} $1 != ""
        ${AndIf} $2 != "\"
        ${AndIf} ${FileExists} "$R6\$1"
            ${GetParent} "$R7\$1" $2
            CreateDirectory $2
            ; A program just ended may hold its files a moment longer: up to 5 s.
            StrCpy $2 0
            ${Do}
                ClearErrors
                Rename "$R6\$1" "$R7\$1"
                ${IfNot} ${Errors}
                ${OrIf} $2 >= 20
                    ${ExitDo}
                ${EndIf}
                Sleep 250
                IntOp $2 $2 + 1
            ${Loop}
            ${If} ${Errors}
                ${ExitDo}
            ${EndIf}
        ${EndIf}
    ${Loop}
    FileClose $0
FunctionEnd

; Removes the folders named by the record $R5 under $R6 that are empty. Uses $0-$2, $9.
Function RemoveRecordedFolders
    ClearErrors
    FileOpen $0 $R5 r
    ${If} ${Errors}
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $0 $1
        ${If} ${Errors}
            ${ExitDo}
        ${EndIf}
        !insertmacro CHOMP $1
        StrCpy $2 $1 1 -1
        ${If} $2 == "\"
            RMDir "$R6\$1"
        ${EndIf}
    ${Loop}
    FileClose $0
FunctionEnd

; The earlier files out into $Backup, the new ones in from $Stage.
Function SwapFiles
    StrCpy $Phase 1
    ClearErrors
    CreateDirectory $Backup
    ${If} ${Errors}
    ${OrIfNot} ${FileExists} "$Backup\*.*"
        !insertmacro FAIL 4 "$(CANNOT_REPLACE)"
    ${EndIf}
    StrCpy $R5 $OldRecord
    StrCpy $R6 $INSTDIR
    StrCpy $R7 $Backup
    Call MoveRecorded
    ${If} ${FileExists} "$INSTDIR\${RECORD}"
    ${AndIfNot} ${Errors}
        Rename "$INSTDIR\${RECORD}" "$Backup\${RECORD}"
    ${EndIf}
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_REPLACE)"
    ${EndIf}
    StrCpy $Phase 2
    StrCpy $R5 "$Stage\${RECORD}"
    StrCpy $R6 $Stage
    StrCpy $R7 $INSTDIR
    Call MoveRecorded
    ${IfNot} ${Errors}
        Rename "$Stage\${RECORD}" "$INSTDIR\${RECORD}"
    ${EndIf}
    ${If} ${Errors}
        !insertmacro FAIL 4 "$(CANNOT_REPLACE)"
    ${EndIf}
FunctionEnd

; After a failure: the new files out, the earlier ones back, the folder as it was.
Function PutBack
    ${If} $Phase >= 2
        StrCpy $R5 $NewRecord
        StrCpy $R6 $INSTDIR
        StrCpy $R7 $Stage
        Call MoveRecorded
        Delete "$INSTDIR\${RECORD}"
    ${EndIf}
    ${If} $Phase >= 1
        StrCpy $R5 $OldRecord
        StrCpy $R6 $Backup
        StrCpy $R7 $INSTDIR
        Call MoveRecorded
        Rename "$Backup\${RECORD}" "$INSTDIR\${RECORD}"
        StrCpy $R5 $NewRecord
        StrCpy $R6 $INSTDIR
        Call RemoveRecordedFolders
    ${EndIf}
    RMDir /r $Stage
    RMDir /r $Backup
    ${If} $Created = 1
        RMDir $INSTDIR
    ${EndIf}
FunctionEnd

; After a success: the earlier files, and their folders that the new install does not use. The
; program just ended may hold its old file a moment longer: up to 5 s, else the next install
; removes what is left.
Function DropBackup
    RMDir /r $Stage
    StrCpy $0 0
    ${Do}
        RMDir /r $Backup
        ${IfNot} ${FileExists} "$Backup\*.*"
        ${OrIf} $0 >= 20
            ${ExitDo}
        ${EndIf}
        Sleep 250
        IntOp $0 $0 + 1
    ${Loop}
    StrCpy $R5 $OldRecord
    StrCpy $R6 $INSTDIR
    Call RemoveRecordedFolders
FunctionEnd
